/*
 * Drives the real main window from tests and gathers what they compare: pixels, message texts,
 * memory peaks and the results of child processes. Modal dialogs block the command that opens
 * them, so an answer is set up first, on a timer that fires inside the dialog's own event loop,
 * and the command is triggered afterwards. The window fixture builds on these helpers.
 */
#include "AppTestSupport.h"

#include <cstdlib>
#include <fstream>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "platform/BitmapImage.h"
#include "platform/ProgramWindow.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    // The condition is tested before the clock, so it is checked at least once, and once more
    // after the last wait.
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

namespace {

// A line of /proc/self/status, such as VmHWM, in kilobytes.
long StatusKilobytes(const std::string& field) {
  // For a line such as "VmHWM:   5120 kB", the name and colon are cut off; stol skips the blanks
  // and stops before the unit, giving 5120. A field that is not found gives 0.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return 0;
}

}  // namespace

long PeakGrowthKilobytes(const std::function<void()>& work) {
  // The temporary stream is closed at the end of this statement, so the reset is written out
  // before VmRSS is read.
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is held now
  const long before = StatusKilobytes("VmRSS");
  work();
  return StatusKilobytes("VmHWM") - before;
}

namespace {

constexpr const char* kChildVariable = "KOLBRIX_TEST_CHILD";

}  // namespace

TChildRun RunTestInChild(const std::string& test, const std::vector<std::string>& environment) {
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
  variables.insert(kChildVariable, "1");
  // Appended after the inherited options, so that it wins over an earlier setting of the same
  // option.
  variables.insert("ASAN_OPTIONS", variables.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
  for (const std::string& variable : environment) {
    // Only the first equals sign splits, so "A=b=c" sets A to "b=c". Each entry must contain one.
    const size_t equals = variable.find('=');
    variables.insert(QString::fromStdString(variable.substr(0, equals)),
                     QString::fromStdString(variable.substr(equals + 1)));
  }
  QProcess child;
  child.setProcessEnvironment(variables);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=" + test)});
  TChildRun run;
  // A child that does not start, crashes or runs longer than five minutes leaves Status at -1.
  // What it wrote is still collected below.
  if (!child.waitForFinished(300000)) {
    child.kill();
    child.waitForFinished();
  } else if (child.exitStatus() == QProcess::NormalExit) {
    run.Status = child.exitCode();
  }
  run.Output = child.readAll().toStdString();
  return run;
}

bool InChildProcess() { return std::getenv(kChildVariable) != nullptr; }

TWhenModal::TWhenModal(std::function<void(QWidget*)> answer, const QMetaObject* kind)
    : TWhenModal(std::move(answer), [kind](QWidget* dialog) { return !kind || kind->cast(dialog); }) {}

TWhenModal::TWhenModal(std::function<void(QWidget*)> answer, std::function<bool(QWidget*)> which)
    : answer_(std::move(answer)) {
  poll_.setInterval(10);
  QObject::connect(&poll_, &QTimer::timeout, [this, which = std::move(which)] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible() || !which(dialog)) return;
    // Polling stops before the answer runs, because the answer may handle events itself and a
    // further tick would answer a second time.
    poll_.stop();
    answered_ = true;
    answer_(dialog);
  });
  poll_.start();
}

// The text must match exactly, including any mnemonic ampersand. When no button matches, the
// failure is recorded and the dialog rejected, so that its loop ends and the test does not hang;
// dialog must therefore be a QDialog.
void ClickButton(QWidget* dialog, const QString& buttonText) {
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if (button->text() == buttonText) {
      button->click();
      return;
    }
  ADD_FAILURE() << "no button " << buttonText.toStdString();
  static_cast<QDialog*>(dialog)->reject();
}

std::string MessageOfCommand(app::TPrincipalForm& form, const char* command) {
  QString message;
  TWhenModal answer(
      [&](QWidget* dialog) {
        message = static_cast<QMessageBox*>(dialog)->text();
        ClickButton(dialog, "OK");
      },
      &QMessageBox::staticMetaObject);
  // The trigger returns once the message box has closed, so message is filled by then. The answer
  // has to exist before this call and outlive it.
  form.MenuItem(command)->trigger();
  return message.toStdString();
}

void ChooseFile(QWidget* dialog, const std::string& fileName) {
  auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
  ASSERT_NE(fileDialog, nullptr);
  fileDialog->selectFile(QString::fromStdString(fileName));
  // QFileDialog's own accept is protected; through the base class it is public, and the virtual
  // call still reaches the override.
  static_cast<QDialog*>(fileDialog)->accept();
}

std::string MakePicture(const std::string& name, const std::string& magickArguments) {
  const std::string path = TempPath(name);
  // An output prefix such as "bmp3:" is glued to the file name.
  const bool prefix = !magickArguments.empty() && magickArguments.back() == ':';
  // "-size 8x8 xc:green bmp3:" splits into the input "-size 8x8 xc:green " and the output "bmp3:",
  // which goes in front of the path. With no space at all, rfind gives npos, npos + 1 wraps to 0,
  // and the whole string is the prefix.
  const std::string output = prefix ? magickArguments.substr(magickArguments.rfind(' ') + 1) : "";
  const std::string input =
      prefix ? magickArguments.substr(0, magickArguments.size() - output.size()) : magickArguments;
  EXPECT_EQ(Run("/usr/bin/convert " + input + " '" + output + path + "'"), 0) << name;
  return path;
}

TRgbImage ToRgb(const QImage& image) { return Crop(image, image.rect()); }

TRgbImage Crop(const QImage& image, const QRect& rect) {
  const QImage rgb = image.copy(rect).convertToFormat(QImage::Format_RGB888);
  TRgbImage result{rgb.width(), rgb.height(), {}};
  // Rows are copied one by one because QImage pads each scan line to a multiple of 4 bytes: a row
  // 5 pixels wide has 15 bytes of colour in 16.
  for (int y = 0; y < rgb.height(); ++y)
    result.Rgb.insert(result.Rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
  return result;
}

void MainWindowTest::SetUp() {
  form_ = std::make_unique<app::TPrincipalForm>();
  platform::SetMainForm(form_.get());
  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  // Framed by the window manager and centred on the screen.
  const QPoint screenCentre = form_->screen()->availableGeometry().center();
  // The two geometries differ only once the window manager has added its frame. The centre may be
  // off by 2 pixels in all, which leaves room for rounding.
  EXPECT_TRUE(WaitFor([&] {
    return form_->frameGeometry() != form_->geometry() &&
           (form_->frameGeometry().center() - screenCentre).manhattanLength() <= 2;
  }));
}

void MainWindowTest::TearDown() {
  // The registered pointer is cleared before the window is destroyed, so that it never refers to a
  // dead form. Both steps also work when SetUp ended before making one.
  platform::SetMainForm(nullptr);
  form_.reset();
}

void MainWindowTest::OpenThroughDialog(const std::string& fileName) {
  TWhenModal answer([fileName](QWidget* dialog) { ChooseFile(dialog, fileName); });
  form_->MenuItem("Ouvriruneimage1")->trigger();
}

long MainWindowTest::DialogOpenKilobytes() {
  const std::string small = MakePicture("petit.bmp", "-size 8x8 xc:green bmp3:");
  // The first opening is left out of the measurement, so that what the dialog sets up only once
  // does not count; the second one is measured.
  OpenThroughDialog(small);
  return PeakGrowthKilobytes([&] { OpenThroughDialog(small); });
}

void MainWindowTest::Press(int key, Qt::KeyboardModifiers modifiers) {
  // Shortcuts act in the active window; after a dialog the window manager gives it back.
  EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_.get(), static_cast<Qt::Key>(key), modifiers);
}

TRgbImage MainWindowTest::WorkingPixels() {
  const formats::TGraphic* graphic = form_->ImageCible->Picture().Graphic();
  if (!graphic) return {};
  // Declared here so that it lives until ToRgb has copied the pixels out.
  formats::TBitmap scratch;
  return ToRgb(platform::BitmapImage(platform::BitmapOf(*graphic, scratch)));
}

}  // namespace kolbrix::test
