/*
 * Checks the scan command of the main window against SANE's test device, from the source dialog to
 * the picture in the document. SetUp() opens a file and wraps the window's acquire event to count
 * pictures; Acquire() presses Ctrl+A and hands the source dialog to an answerer, often one built
 * by ChooseTestDevice(). The transfer goes on after that dialog has closed, so tests must wait for
 * acquired_ to change before they look at the result. Cancelled or failed scans are checked by
 * comparing pixels and texts taken before the command.
 */
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTest>

#include "AppTestSupport.h"
#include "scan/Twain.h"
#include "support/SaneTestDevice.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {
namespace {

// The main window with SANE's test device as the only scanner, and a file opened.
class ScanCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // Comes before the base SetUp(), so that the device's configuration is in place before the
    // main window exists.
    SaneTestDeviceConfig();
    MainWindowTest::SetUp();
    file_ = MakePicture("ouvert.bmp", "-size 40x30 gradient:yellow-navy -type TrueColor bmp3:");
    OpenThroughDialog(file_);
    ASSERT_EQ(form_->FileEdit, file_);
    // Counts the pictures handed to the main window.
    const scan::TTwainAcquireEvent handler = form_->Twain->OnTwainAcquire;
    form_->Twain->OnTwainAcquire = [this, handler](scan::TTwain& sender, int index, const formats::TBitmap& image,
                                                   bool& cancel) {
      ++acquired_;
      handler(sender, index, image, cancel);
    };
  }

  // Ctrl+A, with the source dialog answered by choose.
  void Acquire(const std::function<void(QWidget* dialog)>& choose) {
    TWhenModal source(choose);
    Press(Qt::Key_A, Qt::ControlModifier);
    // The dialog may open only after the key press has been handled, so its answer is waited for.
    EXPECT_TRUE(WaitFor([&] { return source.Answered(); }));
  }

  // Chooses the test device with the given settings of the dialog and of the device itself.
  std::function<void(QWidget*)> ChooseTestDevice(const QString& mode, const QString& resolution,
                                                 std::vector<std::pair<std::string, std::string>> deviceSettings) {
    // The settings are captured by value, so the returned function does not depend on the caller's
    // temporary strings.
    return [this, mode, resolution, deviceSettings](QWidget* dialog) {
      auto* sources = dialog->findChild<QListWidget*>(QStringLiteral("sources"));
      ASSERT_NE(sources, nullptr);
      ASSERT_GE(sources->count(), 1);
      EXPECT_TRUE(sources->item(0)->text().contains(QStringLiteral("(test:0)")));
      // Selecting the row is what opens the device, so it has to come before Device() is used to
      // set the other options.
      sources->setCurrentRow(0);
      // The device's defaults are preselected.
      auto* modes = dialog->findChild<QComboBox*>(QStringLiteral("mode"));
      auto* resolutions = dialog->findChild<QComboBox*>(QStringLiteral("resolution"));
      ASSERT_NE(modes, nullptr);
      ASSERT_NE(resolutions, nullptr);
      EXPECT_EQ(modes->currentData().toString(), QStringLiteral("Gray"));
      EXPECT_EQ(modes->currentText(), QStringLiteral("Niveaux de gris"));
      // Looked up by the device's own value and not by the text shown, which is translated: "Gray"
      // appears as "Niveaux de gris". A value that is not offered gives -1 and clears the choice.
      modes->setCurrentIndex(modes->findData(mode));
      resolutions->setCurrentIndex(resolutions->findData(resolution));
      // The highlighted device is open: its other settings are set as a program would.
      for (const auto& [name, value] : deviceSettings)
        EXPECT_TRUE(form_->Twain->Source(0).Device()->SetOption(name, value)) << name;
      // Accepted last, because the scan starts with whatever settings the device has by then.
      static_cast<QDialog*>(dialog)->accept();
    };
  }

  std::string file_;
  // Pictures handed over since SetUp(), across all the scans of one test.
  int acquired_ = 0;
};

TEST_F(ScanCommandsTest, ScanBecomesTheWorkingPictureAndUndoReturnsToTheFile) {
  const TRgbImage opened = WorkingPixels();
  Acquire(ChooseTestDevice("Color", "75", {{"test-picture", "Color pattern"}}));
  ASSERT_TRUE(WaitFor([&] { return acquired_ == 1; }));

  // The reference picture: SANE's own command-line program scans the same device with the same
  // mode, resolution and pattern, so the two results must agree pixel for pixel.
  const std::string pnm = TempPath("scan.pnm");
  ASSERT_EQ(
      test::Run("SANE_CONFIG_DIR='" + SaneTestDeviceConfig() +
                "' scanimage -d test:0 --format=pnm --mode=Color --resolution=75 --test-picture='Color pattern' > '" +
                pnm + "'"),
      0);
  const TRgbImage scanned = DecodeWithImageMagick(pnm, "-strip");
  EXPECT_EQ(FirstDifference(scanned, WorkingPixels()), "");
  const std::string size = std::to_string(scanned.Width) + " x " + std::to_string(scanned.Height) + " pixels";
  EXPECT_EQ(form_->StatusText(), size);
  // The unit is part of EditHauteur: for a picture of 40 by 30 the fields hold "40" and "30
  // pixels".
  EXPECT_EQ(form_->EditLargeur + " x " + form_->EditHauteur, size);
  EXPECT_EQ(form_->focusWidget(), static_cast<QWidget*>(form_->GPanel1));
  // The file and the master copy stay: Undo returns to the file.
  EXPECT_EQ(form_->FileEdit, file_);
  // 40 is the width of the file opened in SetUp(), so the scan has replaced only the working
  // picture.
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Width(), 40);
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(WorkingPixels(), opened);
}

TEST_F(ScanCommandsTest, FeederOfSeveralPagesYieldsTheFirst) {
  Acquire(ChooseTestDevice("Gray", "50", {{"source", "Automatic Document Feeder"}, {"test-picture", "Grid"}}));
  ASSERT_TRUE(WaitFor([&] { return acquired_ >= 1; }));
  // Leaves time for a second page of the feeder to arrive, which would raise the count to 2.
  QTest::qWait(100);
  EXPECT_EQ(acquired_, 1);
  const auto* picture = dynamic_cast<const formats::TBitmap*>(form_->ImageCible->Picture().Graphic());
  ASSERT_NE(picture, nullptr);
  // A grey scan has to stay at 8 bits a pixel and not be widened to colour.
  EXPECT_EQ(picture->PixelFormat(), formats::pf8bit);
  // The device is free again for the next scan.
  Acquire(ChooseTestDevice("Gray", "50", {}));
  // The count runs on from the first scan, so 2 means one more picture.
  EXPECT_TRUE(WaitFor([&] { return acquired_ == 2; }));
}

TEST_F(ScanCommandsTest, CancellingTheSelectionChangesNothing) {
  const TRgbImage before = WorkingPixels();
  const std::string status = form_->StatusText();
  Acquire([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  // Gives a scan started by mistake time to deliver before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(acquired_, 0);
  EXPECT_EQ(WorkingPixels(), before);
  EXPECT_EQ(form_->StatusText(), status);
}

// The scan is slowed so that it is still running when the button is pressed: 4096 bytes every
// fifth of a second is about 20 KB a second, far too slow for a colour page at 300 dpi to finish
// first.
TEST_F(ScanCommandsTest, CancellingTheScanChangesNothing) {
  const TRgbImage before = WorkingPixels();
  const std::string status = form_->StatusText();
  QString shown;
  // Armed before Acquire(), because the progress dialog may follow as soon as the source dialog is
  // accepted.
  TWhenModal stop(
      [&](QWidget* dialog) {
        if (auto* bar = dialog->findChild<QProgressBar*>()) {
          // The bar can be without text at first, so its text is waited for before the cancel
          // button closes the dialog.
          WaitFor([&] { return !bar->text().isEmpty(); }, 3000);
          shown = bar->text();
        }
        ClickButton(dialog, QStringLiteral("Annuler"));
      },
      &QProgressDialog::staticMetaObject);
  // A slow device: each buffer waits a fifth of a second.
  Acquire(ChooseTestDevice(
      "Color", "300",
      {{"read-limit", "yes"}, {"read-limit-size", "4096"}, {"read-delay", "yes"}, {"read-delay-duration", "200000"}}));
  ASSERT_TRUE(WaitFor([&] { return stop.Answered(); }));
  // French puts a no-break space before the per cent sign, so "12%" or an ordinary space would not
  // match.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\u00a0%$")).match(shown).hasMatch())
      << "the French per cent: " << shown.toStdString();
  // The dialog closes once the transfer has stopped.
  EXPECT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));
  EXPECT_EQ(acquired_, 0);
  EXPECT_EQ(WorkingPixels(), before);
  EXPECT_EQ(form_->StatusText(), status);
}

TEST_F(ScanCommandsTest, MissingScannerLibraryIsReported) {
  // Set before the command, as the library is looked for when a scan is asked for. A name that
  // does not exist makes the loading fail.
  form_->Twain->SetLibraryFileName("libsane-absent.so.1");
  const TRgbImage before = WorkingPixels();
  Acquire([](QWidget* dialog) {
    // Acquire() takes whichever dialog comes, so the cast checks that it is the message and not
    // the source dialog.
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    // The blank after the apostrophe and those at the end are part of the text compared.
    EXPECT_EQ(box->text(), QStringLiteral("Le driver Twain n' est pas encore installé !      "));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("KOLBRIX 1.1"));
    ClickButton(dialog, QStringLiteral("OK"));
  });
  EXPECT_EQ(WorkingPixels(), before);
  EXPECT_EQ(form_->FileEdit, file_);
}

}  // namespace
}  // namespace kolbrix::test
