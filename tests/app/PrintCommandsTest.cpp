/*
 * Drives the main window's print commands through the dialogs a user would meet: printer choice,
 * question, preview and page setup. A modal dialog holds up the call that opened it, so a
 * TWhenModal answerer must be armed before the menu item or toolbar picture is triggered. What was
 * printed is then judged from outside the window: by turning the PDF back into pixels, by whether
 * a file exists, or by counting the jobs in the directory named by KOLBRIX_TEST_PRINT_JOBS. Some
 * tests need a printer and others need none, and these skip themselves when the machine does not
 * fit.
 */
#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>

#include "AppTestSupport.h"
#include "formats/core/Bitmap.h"
#include "platform/CurrentPrinter.h"
#include "print/QuickReportImage.h"
#include "support/PrintedPage.h"
#include "widgets/ImageColorizer.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::test {
namespace {

// The trailing blanks are part of the text: Print() compares the whole string, so trimming them
// here makes that comparison fail.
const QString kPrintQuestion = QStringLiteral("Voulez-vous vraiment imprimer cette image ?            ");

// In a print dialog that shows: the PDF file, the dialog's last printer, with its name.
void ChooseFileInPrintDialog(QWidget* dialog, const std::string& pdf) {
  auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
  auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
  // ASSERT_TRUE leaves only this function. When a field is missing the dialog is not accepted
  // here, and the calling test goes on with the failure recorded.
  ASSERT_TRUE(printers && fileName);
  printers->setCurrentIndex(printers->count() - 1);
  fileName->setText(QString::fromStdString(pdf));
  static_cast<QDialog*>(dialog)->accept();
}

// Whether a print dialog offers that PDF file as its printer.
bool OffersFile(QWidget* dialog, const std::string& pdf) {
  auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
  auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
  // A dialog that lacks either field counts as not offering the file, so callers get false and not
  // a null pointer access.
  return printers && fileName && printers->currentIndex() == printers->count() - 1 &&
         fileName->text() == QString::fromStdString(pdf);
}

// A button of the preview window's toolbar, by the toolkit's own name for it.
QAction* PreviewButton(QWidget* preview, const char* name) {
  // The same translation context as the toolkit's own preview is used, so the button is found
  // whatever language the windows speak. Without a translation, translate() returns the name
  // itself.
  const QString text = QCoreApplication::translate("QPrintPreviewDialog", name);
  for (QAction* action : preview->findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

// The jobs the private CUPS server has received.
int CupsJobs() {
  // Without the variable the count is 0 before and after a print, so a comparison of two counts
  // still holds on a machine without the private server.
  const char* jobs = std::getenv("KOLBRIX_TEST_PRINT_JOBS");
  if (!jobs) return 0;
  int count = 0;
  // The comparison adds 1 for a .pdf entry and 0 for another file, so two PDFs beside a log file
  // count as 2.
  for (const auto& entry : std::filesystem::directory_iterator(jobs)) count += entry.path().extension() == ".pdf";
  return count;
}

// Collects what the toolkit logs while it lives.
class TLoggedMessages {
 public:
  TLoggedMessages() {
    // The list is static and shared by all instances, so what an earlier instance collected is
    // dropped first. A second instance created while one is alive would empty the list of the
    // first.
    messages_.clear();
    // The handler is a plain function pointer, so the lambda can capture nothing and has to write
    // to a static member. While it is installed, messages go to the list only and are not passed
    // on to the previous handler.
    previous_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { messages_ << message; });
  }
  ~TLoggedMessages() { qInstallMessageHandler(previous_); }
  const QStringList& Messages() const { return messages_; }

 private:
  static inline QStringList messages_;
  QtMessageHandler previous_;
};

// The main window with its print page, and a quartered picture in the document.
class PrintCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The window gets the address of a fixture member, so report_ has to stay alive for as long as
    // the window may print or preview.
    form_->QuickReportImage = &report_;
  }

  void PutPicture(int width, int height) {
    formats::TBitmap bitmap(width, height);
    PaintQuarters(bitmap);
    form_->ImageCible->PictureOriginal().Assign(&bitmap);
  }

  // Prints to a PDF file the way a program can set it, without the dialog.
  std::string PrintToFile(const std::string& name) {
    // Only the printer's settings change here and no page is written yet. That lets a test take
    // the later existence of the file as proof that something was printed.
    const std::string pdf = TempPath(name);
    form_->Printer->Printer().setOutputFormat(QPrinter::PdfFormat);
    form_->Printer->Printer().setOutputFileName(QString::fromStdString(pdf));
    return pdf;
  }

  // Runs the print command, answering its question.
  void Print(const QString& answer) {
    // Armed before the click, because OnClick() does not return until the question has been
    // answered.
    TWhenModal question([&](QWidget* dialog) {
      EXPECT_EQ(static_cast<QMessageBox*>(dialog)->text(), kPrintQuestion);
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Confirmation"));
      ClickButton(dialog, answer);
    });
    form_->ToolPicture("Image2")->OnClick();
    // The checks inside the answerer run only if the question appears, so its absence has to be
    // caught here.
    EXPECT_TRUE(question.Answered());
  }

  print::TQuickReportImage report_;
};

TEST_F(PrintCommandsTest, PrinterChosenInThePrintDialogPrintsThePage) {
  const std::string pdf = TempPath("choisi.pdf");
  TWhenModal choose([&](QWidget* dialog) { ChooseFileInPrintDialog(dialog, pdf); }, &QPrintDialog::staticMetaObject);
  form_->MenuItem("Slectionnerlimprimante1")->trigger();
  ASSERT_TRUE(choose.Answered());

  PutPicture(320, 480);
  Print(QStringLiteral("&Oui"));
  const TPaperBox place = ExpectedPlace(320, 480);
  // Reading the printed page back checks both the place and the size of the picture, not just that
  // a file was made.
  ExpectPictureAt(RasterisedPage(pdf), place.Left, place.Top, place.Width, place.Height);
  // The document stays as it was.
  EXPECT_EQ(form_->ImageCible->Picture().Width(), 320);
}

// The file chosen once is what every print path offers and uses: the print dialog shown again
// (even when cancelled), the preview's own print button, and the toolbar's print afterwards.
TEST_F(PrintCommandsTest, FileChosenForPrintingStaysCurrentOnEveryPath) {
  const std::string pdf = TempPath("toujours.pdf");
  {
    TWhenModal choose([&](QWidget* dialog) { ChooseFileInPrintDialog(dialog, pdf); }, &QPrintDialog::staticMetaObject);
    form_->MenuItem("Slectionnerlimprimante1")->trigger();
    ASSERT_TRUE(choose.Answered());
  }
  {
    // The previous answerer ended with its block, so it cannot take this second dialog.
    TWhenModal again(
        [&](QWidget* dialog) {
          EXPECT_TRUE(OffersFile(dialog, pdf)) << "the print dialog offers the file chosen before";
          // Cancelling is deliberate: the checks further down show that a rejected dialog leaves
          // the file chosen earlier in force.
          static_cast<QDialog*>(dialog)->reject();
        },
        &QPrintDialog::staticMetaObject);
    form_->MenuItem("Slectionnerlimprimante1")->trigger();
    ASSERT_TRUE(again.Answered());
  }
  PutPicture(320, 480);
  // Earlier tests may have left jobs in the directory, so the check at the end compares with this
  // count and not with 0.
  const int jobsBefore = CupsJobs();
  // Kept outside because the inner answerer lives only while the preview is being answered. It
  // stays false if the preview never opens.
  bool printedFromPreview = false;
  TWhenModal preview(
      [&](QWidget* dialog) {
        QAction* print = PreviewButton(dialog, "Print");
        ASSERT_NE(print, nullptr);
        // The preview's button opens another modal dialog on top of the preview, so its answerer
        // must be armed before trigger() below.
        TWhenModal printDialog(
            [&](QWidget* printerChoice) {
              EXPECT_TRUE(OffersFile(printerChoice, pdf)) << "the preview's print button offers the file";
              static_cast<QDialog*>(printerChoice)->accept();
            },
            &QPrintDialog::staticMetaObject);
        print->trigger();
        printedFromPreview = printDialog.Answered();
        // The preview may have closed itself after printing. If it is still open it must be
        // rejected, or the menu command that opened it would not return.
        if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
      },
      &QPrintPreviewDialog::staticMetaObject);
  form_->MenuItem("N21")->trigger();
  ASSERT_TRUE(printedFromPreview);
  const TPaperBox place = ExpectedPlace(320, 480);
  ExpectPictureAt(RasterisedPage(pdf), place.Left, place.Top, place.Width, place.Height);
  // The preview has just written this file. With it removed, its existence after the next print
  // can only come from the toolbar.
  std::filesystem::remove(pdf);
  Print(QStringLiteral("&Oui"));
  EXPECT_TRUE(std::filesystem::exists(pdf)) << "the toolbar's print still goes to the file";
  // Gives a job sent to the queue by mistake time to arrive before the count is compared.
  QTest::qWait(500);
  EXPECT_EQ(CupsJobs(), jobsBefore) << "nothing went to the printer queue";
}

// The page is always A4 portrait: the preview offers no orientation or page setup that would not
// change it, and setting up the page of a PDF file logs nothing.
TEST_F(PrintCommandsTest, PreviewOffersOnlyWhatChangesThePage) {
  PutPicture(200, 100);
  bool shown = false;
  TWhenModal preview(
      [&](QWidget* dialog) {
        for (const char* name : {"Portrait", "Landscape", "Page setup"}) {
          QAction* action = PreviewButton(dialog, name);
          // A button that cannot be found fails the test. Otherwise a changed name would pass as a
          // button that is not offered.
          ASSERT_NE(action, nullptr) << name;
          // Being hidden or being disabled is enough; only a button that is both visible and
          // enabled fails.
          EXPECT_FALSE(action->isVisible() && action->isEnabled()) << name;
        }
        QAction* print = PreviewButton(dialog, "Print");
        ASSERT_NE(print, nullptr);
        EXPECT_TRUE(print->isVisible() && print->isEnabled());
        shown = true;
        static_cast<QDialog*>(dialog)->reject();
      },
      &QPrintPreviewDialog::staticMetaObject);
  form_->MenuItem("N21")->trigger();
  EXPECT_TRUE(shown);

  PrintToFile("mise-en-page.pdf");
  // Logging starts after the preview has closed, so only messages of the page setup are collected.
  TLoggedMessages log;
  // Takes whichever dialog comes, since without a printer the command shows a message in place of
  // the setup dialog. Both are QDialogs, so the cast holds for either.
  TWhenModal anyDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  form_->MenuItem("Configurerlimpression1")->trigger();
  for (const QString& message : log.Messages())
    EXPECT_FALSE(message.contains(QStringLiteral("non-native"))) << message.toStdString();
}

TEST_F(PrintCommandsTest, AnsweringNonPrintsNothing) {
  const std::string pdf = PrintToFile("non.pdf");
  PutPicture(64, 64);
  Print(QStringLiteral("&Non"));
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A printer that cannot take the page is an error, not a silent success.
TEST_F(PrintCommandsTest, PageThatCannotBeWrittenIsReported) {
  // The test does not create the folder named in this path, which is why the page cannot be
  // written.
  PrintToFile("sans-dossier/page.pdf");
  PutPicture(64, 64);
  // Held outside the question's answerer so that it still exists when the error box appears, after
  // that answerer has returned.
  std::unique_ptr<TWhenModal> report;
  TWhenModal question([&](QWidget* dialog) {
    // Created only once the question is already showing, so it waits for the box that follows.
    // Print() is not used here because this second answerer has to be armed between the question
    // and the click on yes.
    report = std::make_unique<TWhenModal>([](QWidget* box) {
      EXPECT_EQ(static_cast<QMessageBox*>(box)->text(),
                QStringLiteral("L'impression de la page n'a pas pu commencer."));
      ClickButton(box, QStringLiteral("OK"));
    });
    ClickButton(dialog, QStringLiteral("&Oui"));
  });
  form_->ToolPicture("Image2")->OnClick();
  // Still null if the question never came, which would make the next line dereference a null
  // pointer.
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->Answered());
}

TEST_F(PrintCommandsTest, EmptyDocumentNeitherAsksNorPrintsNorPreviews) {
  // The printer is pointed at a file first, so that an unwanted print would leave something to
  // find.
  const std::string pdf = PrintToFile("vide.pdf");
  TWhenModal anyDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  form_->MenuItem("Imprimer1")->trigger();
  form_->MenuItem("N21")->trigger();
  // Lets a dialog that opens with a delay show itself before its absence is checked.
  QTest::qWait(50);
  EXPECT_FALSE(anyDialog.Answered());
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintCommandsTest, PreviewShowsThePageUntilClosed) {
  PutPicture(2000, 1000);
  bool shown = false;
  TWhenModal preview(
      [&](QWidget* dialog) {
        // The leading blank belongs to the title and is compared.
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral(" Aperçu avant impression"));
        // The page is drawn.
        auto* page = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pageCount(), 1);
        shown = true;
        static_cast<QDialog*>(dialog)->reject();
      },
      &QPrintPreviewDialog::staticMetaObject);
  form_->MenuItem("N21")->trigger();
  EXPECT_TRUE(shown);
}

TEST_F(PrintCommandsTest, PageSetupShowsTheStandardDialog) {
  // Without a printer the command shows a message and no setup dialog;
  // WithoutPrinterPageSetupSaysHowThePageIsPrinted covers that case.
  if (QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "no printer to set up";
  TWhenModal setup([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); },
                   &QPageSetupDialog::staticMetaObject);
  form_->MenuItem("Configurerlimpression1")->trigger();
  EXPECT_TRUE(setup.Answered());
}

// The private CUPS server of the test run, with its default queue.
TEST_F(PrintCommandsTest, JobArrivesAtTheCupsQueueAsThePage) {
  const char* jobs = std::getenv("KOLBRIX_TEST_PRINT_JOBS");
  if (!jobs) GTEST_SKIP() << "no private CUPS server";
  EXPECT_EQ(form_->Printer->Printer().printerName(), QStringLiteral("kolbrix"));
  PutPicture(2000, 1000);
  Print(QStringLiteral("&Oui"));
  std::string job;
  // The job reaches the directory some time after Print() returns, so the directory is read again
  // until a PDF turns up.
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& entry : std::filesystem::directory_iterator(jobs))
          if (entry.path().extension() == ".pdf") job = entry.path();
        return !job.empty();
      },
      20000));
  const TPaperBox place = ExpectedPlace(2000, 1000);
  ExpectPictureAt(RasterisedPage(job), place.Left, place.Top, place.Width, place.Height);
}

// Run where the printing system knows no printer.
TEST_F(PrintCommandsTest, WithoutPrinterNothingIsPrintedOrSaid) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "printers are installed";
  ASSERT_FALSE(form_->Printer->Available());
  PutPicture(64, 64);
  // The question is still asked without a printer, as Print() checks; only what follows the answer
  // differs.
  Print(QStringLiteral("&Oui"));
  // Armed after the question is gone, so it can only catch a message that comes later.
  TWhenModal anyDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  QTest::qWait(100);
  EXPECT_FALSE(anyDialog.Answered());
}

TEST_F(PrintCommandsTest, WithoutPrinterPageSetupSaysHowThePageIsPrinted) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "printers are installed";
  EXPECT_EQ(MessageOfCommand(*form_, "Configurerlimpression1"),
            "Aucune imprimante à configurer : la page est imprimée en A4 portrait, aux marges de 10 mm.");
}

}  // namespace
}  // namespace kolbrix::test
