/*
 * Checks how a picture is shown over the whole screen and how a control is centred, by comparing
 * real screen pixels and window positions with fixed numbers. The zoom tests put a bitmap into the
 * main window's picture, click the toolbar and examine a screen grab from inside the modal view
 * before a right-click closes it. The centring tests use plain widgets without the main window.
 * The expected coordinates hold only on a 1280 x 1024 screen.
 */
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>

#include "AppTestSupport.h"
#include "app/ViewForm.h"
#include "formats/core/Bitmap.h"
#include "platform/ProgramWindow.h"
#include "widgets/CentreControl.h"
#include "widgets/ImageAdapter.h"
#include "widgets/ImageColorizer.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::test {
namespace {

// The same colour as the bitmaps are filled with, in the form QImage::pixel returns.
const QRgb kPictureColour = qRgb(200, 40, 60);

// A right-click of the real mouse, as the user gives it.
void RightClick(const QPoint& at) {
  // xdotool moves the pointer in screen coordinates, so the click lands on whatever window is on
  // top there.
  ASSERT_EQ(test::Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 3"), 0);
}

class ViewFormTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // form_ comes from the base fixture, so this must follow its SetUp. The window gets only a
    // pointer; the fixture owns the view.
    form_->ViewForm = &viewForm_;
  }

  // Opens the zoom view from the toolbar; inside it, once it covers the screen, look runs with
  // the screen's picture, then a right-click closes it.
  void Zoom(const std::function<void(const QImage& screen)>& look) {
    // Must be armed before the toolbar click below, because the answer runs while the view is
    // open.
    TWhenModal answer([&](QWidget* dialog) {
      ASSERT_EQ(dialog, &viewForm_);
      ASSERT_TRUE(
          WaitFor([&] { return viewForm_.geometry() == QRect(0, 0, 1280, 1024) && viewForm_.isActiveWindow(); }));
      // Leaves time for painting, since geometry and activation can be right before the pixels
      // are.
      QTest::qWait(50);
      look(QGuiApplication::primaryScreen()->grabWindow(0).toImage());
      RightClick(QPoint(600, 500));
      if (!WaitFor([&] { return !viewForm_.isVisible(); }, 3000)) {
        ADD_FAILURE() << "a right-click closes the zoom view";
        // Ends the view even when the right-click failed, so that the test can go on.
        viewForm_.close();
      }
    });
    QTest::mouseClick(form_->ToolPicture("Image14"), Qt::LeftButton);
    // Without this check, a view that never opened would skip the expectations in look unnoticed.
    EXPECT_TRUE(answer.Answered());
  }

  app::TViewForm viewForm_;
};

TEST_F(ViewFormTest, ALargePictureFillsTheScreenLessTwentyKeepingItsProportions) {
  formats::TBitmap picture(4000, 3000);
  picture.Fill(formats::RGB(200, 40, 60));
  form_->ImageCible->PictureOriginal().SetGraphic(&picture);
  const QRgb background = viewForm_.palette().color(QPalette::Window).rgb();
  Zoom([&](const QImage& screen) {
    EXPECT_EQ(viewForm_.Image1->geometry(), QRect(10, 10, 1260, 1004));
    // 4000 x 3000 scaled to a width of 1260 is 945 high; (1004 - 945) / 2 gives 29, and 29 + 945 =
    // 974.
    EXPECT_EQ(viewForm_.Image1->DrawRect(), formats::Rect(0, 29, 1260, 974));
    EXPECT_TRUE(viewForm_.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(viewForm_.windowFlags() & Qt::WindowStaysOnTopHint);
    // The picture covers (10, 39) to (1269, 983) of the screen; around it the window's own colour.
    for (const QPoint inside : {QPoint(10, 39), QPoint(1269, 39), QPoint(10, 983), QPoint(1269, 983), QPoint(640, 500)})
      EXPECT_EQ(screen.pixel(inside), kPictureColour) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(640, 38), QPoint(640, 984), QPoint(5, 500), QPoint(1275, 500), QPoint(0, 0)})
      EXPECT_EQ(screen.pixel(outside), background) << outside.x() << "," << outside.y();
  });
  EXPECT_EQ(viewForm_.Image1->Picture().Graphic(), nullptr) << "closing forgets the picture";
  EXPECT_NE(form_->ImageCible->Picture().Graphic(), nullptr) << "the document keeps it";

  // Shown again without a picture, the view is empty.
  TWhenModal answer([&](QWidget*) {
    ASSERT_TRUE(WaitFor([&] { return viewForm_.geometry() == QRect(0, 0, 1280, 1024); }));
    QTest::qWait(50);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_EQ(screen.pixel(640, 500), background);
    viewForm_.close();
  });
  viewForm_.exec();
}

TEST_F(ViewFormTest, ASmallPictureIsShownCentredAtItsNaturalSize) {
  formats::TBitmap picture(100, 50);
  picture.Fill(formats::RGB(200, 40, 60));
  form_->ImageCible->PictureOriginal().SetGraphic(&picture);
  Zoom([&](const QImage& screen) {
    // Centred in the 1260 x 1004 area: 10 + (1260 - 100) / 2 = 590 and 10 + (1004 - 50) / 2 = 487.
    // The last pixel is then (689, 536).
    EXPECT_EQ(screen.pixel(590, 487), kPictureColour);
    EXPECT_EQ(screen.pixel(689, 536), kPictureColour);
    EXPECT_NE(screen.pixel(589, 487), kPictureColour);
    EXPECT_NE(screen.pixel(690, 537), kPictureColour);
  });
}

TEST(CentreControlTest, WithoutContainerAWindowIsCentredOnTheScreenAndKeptOnIt) {
  platform::SetMainForm(nullptr);
  struct TCase {
    QSize Size;
    QPoint Expected;
  };
  // (1280 - 300) / 2 = 490 and (1024 - 200) / 2 = 412. A width of 1400 would give -60, which is
  // held at 0.
  for (const TCase& c : {TCase{{300, 200}, {490, 412}}, TCase{{1400, 100}, {0, 462}}}) {
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(QRect(QPoint(5, 5), c.Size));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    widgets::TssCentreControl centre(nullptr);
    int centred = 0;
    // Set before SetControl, which itself does the centring counted here.
    centre.OnCentre = [&](widgets::TssCentreControl&) { ++centred; };
    centre.SetControl(&window);
    EXPECT_EQ(centred, 1);
    EXPECT_TRUE(WaitFor([&] { return window.frameGeometry().topLeft() == c.Expected; }))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
  }
}

TEST(CentreControlTest, RefusesDocumentChildWindowsAndForgetsARemovedControl) {
  QMdiSubWindow child;
  widgets::TssCentreControl centre(nullptr);
  EXPECT_EQ(ErrorOf([&] { centre.SetControl(&child); }), "Cannot centre MDI child windows");
  EXPECT_EQ(centre.Control(), &child) << "stored before the check";
  {
    // The parent deletes its child at the end of this block, while centre still refers to it.
    QWidget parent;
    auto* control = new QWidget(&parent);
    centre.SetControl(control);
  }
  EXPECT_EQ(centre.Control(), nullptr);
  centre.Centre();  // nothing to centre
}

}  // namespace
}  // namespace kolbrix::test
