/*
 * Runs a blocking job on a worker thread while the calling thread keeps the dialog alive in a
 * nested event loop. Progress, the cancel request and the end of the work pass between the two
 * through atomics, which a timer polls. The error pointer is not atomic and is read only after the
 * join.
 */
#include "scan/ProgressDialog.h"

#include <exception>
#include <thread>

#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include "platform/ProgramWindow.h"

namespace kolbrix::scan {

namespace {

constexpr int kPollMilliseconds = 30;

}  // namespace

void RunWithProgress(const std::string& label, const std::function<void(TProgress&)>& work) {
  TProgress progress;
  std::atomic<bool> finished{false};
  std::exception_ptr error;

  QProgressDialog dialog(QString::fromStdString(label), QStringLiteral("Annuler"), 0, 100, platform::MainForm());
  dialog.setWindowTitle(platform::ProgramTitle());
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  // French puts a space before the per cent sign, one that never breaks the line.
  auto* bar = new QProgressBar;
  bar->setFormat(QStringLiteral("%p\u00a0%"));
  dialog.setBar(bar);
  // The dialog stays until the work has seen the request and stopped.
  QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, &QProgressDialog::cancel);
  QObject::connect(&dialog, &QProgressDialog::canceled, [&] { progress.Cancel(); });

  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kPollMilliseconds);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (finished) {
      loop.quit();
      return;
    }
    const int percent = progress.Percent();
    // Qt shows a range of 0 to 0 as a busy bar without a percentage.
    if (percent < 0)
      dialog.setRange(0, 0);
    else
      dialog.setValue(percent);
  });

  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      // An exception leaving the thread's function would end the program.
      error = std::current_exception();
    }
    // Set last, and after an error too: it is what makes the poll leave the event loop.
    finished = true;
  });
  dialog.show();
  poll.start();
  loop.exec();
  worker.join();
  dialog.hide();
  if (error) std::rethrow_exception(error);
}

}  // namespace kolbrix::scan
