/*
 * Drives the selection window with mouse events and checks the zone it reports, the pixels it
 * shows and the backing bitmap its effects change. The fixture loads a picture of exactly the
 * control's size, so mouse positions, zone edges and picture pixels share one coordinate system.
 * Press, Move and Release go through Send, with held_ carrying the button state between them. Most
 * checks then set a grab of the control against the backing or against the untouched copy in
 * original_.
 */
#include <QApplication>
#include <QClipboard>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/AppTestSupport.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "platform/BitmapImage.h"
#include "selection/SelectForm.h"
#include "widgets/ProEffectImage.h"

namespace kolbrix::test {
namespace {

using formats::TRect;
using selection::TSelectForm;

constexpr QRgb kWhite = 0xffffffff;

// The selection window, shown, with a picture as large as its picture control.
class SelectFormTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TSelectForm>();
    formats::TPicture picture;
    picture.LoadFromFile(MakePicture("select.bmp", "-size 697x553 gradient:red-blue -swirl 90 bmp3:"));
    // copy() gives original_ pixels of its own, so it outlives the local picture and stays
    // unchanged when an effect alters the backing.
    original_ = platform::BitmapImage(picture.Bitmap()).copy();
    form_->SetPicture(picture.Bitmap());
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    // The two geometries differ once the window manager has added its decorations. Waiting for
    // that and for the centring keeps later mapToGlobal results from going stale while the window
    // still moves.
    EXPECT_TRUE(WaitFor([&] {
      return form_->frameGeometry() != form_->geometry() &&
             (form_->frameGeometry().center() - form_->screen()->availableGeometry().center()).manhattanLength() <= 2;
    })) << "centred on the screen";
  }

  QWidget* Image1() const { return form_->Image1; }
  // The mouse, as the window receives it, on Image1 unless said otherwise. A press comes where the
  // pointer has just moved to.
  void Press(QPoint at, QWidget* on = nullptr) {
    // Sent while held_ is still false, so the window sees a hover and not a drag. held_ is set
    // before the press itself, because a Qt press event lists the pressed button among those held.
    Move(at, on);
    held_ = true;
    Send(on, QEvent::MouseButtonPress, at, Qt::LeftButton);
  }
  void Move(QPoint at, QWidget* on = nullptr) { Send(on, QEvent::MouseMove, at, Qt::NoButton); }
  void Release(QPoint at, QWidget* on = nullptr) {
    // Cleared first: a Qt release event no longer counts the released button as held.
    held_ = false;
    Send(on, QEvent::MouseButtonRelease, at, Qt::LeftButton);
  }
  void Send(QWidget* on, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    on = on ? on : Image1();
    QMouseEvent event(type, at, on->mapToGlobal(at), button, held_ ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the zone on the next line without
    // waiting.
    QApplication::sendEvent(on, &event);
  }
  void Drag(QPoint from, QPoint to) {
    Press(from);
    Move((from + to) / 2);
    Move(to);
    Release(to);
  }

  // What the window shows of its picture control, and what the effects work on.
  QImage Shown() const { return Image1()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Both images are brought to RGB32 so that whole-image comparison is about colours and not
  // storage formats.
  QImage Backing() const { return platform::BitmapImage(form_->BackingBitmap()).convertToFormat(QImage::Format_RGB32); }
  // The alpha is forced to opaque because pixel() on an RGB32 image reports 0xff there.
  QRgb Original(int x, int y) const { return original_.pixel(x, y) | 0xff000000; }

  // The white one-pixel frame of a rectangle on the shown picture, and the original inside it.
  void ExpectFrameOnly(const TRect& r) const {
    const QImage shown = Shown();
    // Right and Bottom are exclusive: for {20, 30, 120, 90} the corners looked at are (20, 30),
    // (119, 30), (20, 89) and (119, 89).
    for (const QPoint corner : {QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Top), QPoint(r.Left, r.Bottom - 1),
                                QPoint(r.Right - 1, r.Bottom - 1)})
      EXPECT_EQ(shown.pixel(corner), kWhite) << corner.x() << "," << corner.y();
    EXPECT_EQ(shown.pixel(r.Left + 1, r.Top + 1), Original(r.Left + 1, r.Top + 1));
    // This compares the whole backing, so the helper suits only tests that have not yet applied an
    // effect.
    EXPECT_EQ(Backing(), original_.convertToFormat(QImage::Format_RGB32)) << "the frame is never in the backing";
  }

  // No frame anywhere: the control shows the backing bitmap.
  void ExpectNoFrame() const { EXPECT_EQ(Shown(), Backing()); }

  std::unique_ptr<TSelectForm> form_;
  QImage original_;
  bool held_ = false;
};

TEST_F(SelectFormTest, IsLaidOutWithItsPictureControlAndButtons) {
  EXPECT_EQ(form_->windowTitle(), "Exemple sur la sélection d'une zone d'une image");
  EXPECT_EQ(form_->Image1->geometry(), QRect(16, 16, 697, 553));
  EXPECT_EQ(form_->Image1DD->geometry(), QRect(760, 320, 121, 217));
  EXPECT_EQ(form_->GrayButton->geometry(), QRect(736, 16, 105, 41));
  EXPECT_EQ(form_->GrayButton->text(), "Niveaux de Gris");
  EXPECT_EQ(form_->NegativeButton->geometry(), QRect(736, 64, 105, 41));
  EXPECT_EQ(form_->NegativeButton->text(), "Négatif");
  EXPECT_EQ(form_->Button1->geometry(), QRect(752, 112, 75, 25));
  EXPECT_EQ(form_->Button1->text(), "Copier");
  ExpectNoFrame();
}

TEST_F(SelectFormTest, DragDrawsTheZoneWhicheverWayAndWithinTheControl) {
  struct TCase {
    QPoint From, To;
    TRect Zone;
  };
  // Edges come out ordered whatever the direction. In the last case -50 is held to 0 and 700 to
  // the control's height of 553.
  const TCase cases[] = {
      {{20, 30}, {120, 90}, {20, 30, 120, 90}},
      {{120, 90}, {20, 30}, {20, 30, 120, 90}},
      // Past the left and the bottom edge.
      {{300, 300}, {-50, 700}, {0, 300, 300, 553}},
  };
  // The click that ends each round lies outside all three zones, so it does not take hold of one,
  // and the next case starts without a zone.
  for (const TCase& c : cases) {
    Drag(c.From, c.To);
    ASSERT_TRUE(form_->HasSelection());
    EXPECT_EQ(form_->Selection(), c.Zone);
    ExpectFrameOnly(c.Zone);
    // A click without movement drops it and erases the frame.
    Press({650, 500});
    Release({650, 500});
    EXPECT_FALSE(form_->HasSelection());
    ExpectNoFrame();
  }
}

TEST_F(SelectFormTest, DragAlongThePressRowOrColumnDrawsNothing) {
  // Each move shares a coordinate with the press, y 50 and then x 50, so the rectangle between
  // them has no area.
  Press({50, 50});
  Move({90, 50});
  Move({50, 120});
  EXPECT_FALSE(form_->HasSelection());
  ExpectNoFrame();
  Release({50, 120});
  // With a zone, such a drag erases its frame but keeps it.
  Drag({100, 100}, {200, 200});
  // Outside the zone, so this begins a new drag. Unlike a click without movement, moving along row
  // 300 leaves the old zone in force, only unframed.
  Press({300, 300});
  Move({340, 300});
  Release({340, 300});
  EXPECT_TRUE(form_->HasSelection());
  EXPECT_EQ(form_->Selection(), (TRect{100, 100, 200, 200}));
  ExpectNoFrame();
}

TEST_F(SelectFormTest, ZoneMovesWithTheMouseUntilAnEdgeStopsOneDirection) {
  Drag({600, 100}, {680, 160});
  Press({640, 130});
  Move({660, 150});  // 20 to the right would pass the right edge at 697
  // The mouse went 20 right and 20 down. The right edge would reach 700, so the horizontal step is
  // dropped while the vertical one still counts.
  EXPECT_EQ(form_->Selection(), (TRect{600, 120, 680, 180}));
  Move({560, 150});
  // Steps are measured from the last mouse position, even if that step was refused: 560 - 660 =
  // -100 takes Left from 600 to 500. Measured from the press at 640 it would be 520.
  EXPECT_EQ(form_->Selection(), (TRect{500, 120, 580, 180}));
  Release({560, 150});
  EXPECT_TRUE(form_->HasSelection());
  ExpectFrameOnly({500, 120, 580, 180});
  // The old place shows the picture again.
  EXPECT_EQ(Shown().pixel(679, 150), Original(679, 150));
}

TEST_F(SelectFormTest, PressOnTheFrameLineStartsANewZone) {
  Drag({100, 100}, {200, 200});
  // Column 100 is the zone's left frame line. Had the press taken hold of the zone, the move by
  // (50, 30) would give {150, 130, 250, 230}.
  Press({100, 150});
  Move({150, 180});
  Release({150, 180});
  EXPECT_EQ(form_->Selection(), (TRect{100, 150, 150, 180}));
  ExpectFrameOnly({100, 150, 150, 180});
}

TEST_F(SelectFormTest, CursorShowsWhereTheZoneCanBeMoved) {
  Drag({100, 100}, {200, 200});
  Move({150, 150});
  EXPECT_EQ(Image1()->cursor().shape(), Qt::SizeAllCursor) << "no move.cur: the desktop's move cursor";
  Move({100, 150});
  EXPECT_EQ(Image1()->cursor().shape(), Qt::CrossCursor) << "on the frame line";
  Move({250, 150});
  EXPECT_EQ(Image1()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(SelectFormTest, MoveCursorFileInTheStartFolderIsUsed) {
  // A cursor file is an icon file of type 2 whose directory entry holds the hotspot.
  const std::string folder = TempPath("cursor-folder");
  std::filesystem::create_directories(folder);
  QImage arrow(32, 32, QImage::Format_ARGB32);
  arrow.fill(Qt::red);
  ASSERT_TRUE(QImageWriter(QString::fromStdString(folder + "/move.cur"), "ico").write(arrow));
  std::vector<uint8_t> bytes = ReadFile(folder + "/move.cur");
  bytes[2] = 2;
  // The directory entry starts at offset 6. In a cursor its 16-bit words at 10 and 12 are the
  // hotspot's x and y, where an icon keeps planes and bit depth.
  bytes[10] = 5, bytes[12] = 7;
  WriteFile(folder + "/move.cur", bytes);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The form picks its cursor while it is constructed, so the folder need only be current for that
  // one line. The setting is process-wide and is put back at once.
  std::filesystem::current_path(folder);
  TSelectForm withCursor;
  std::filesystem::current_path(previous);
  EXPECT_EQ(withCursor.MoveCursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(withCursor.MoveCursor().hotSpot(), QPoint(5, 7));
  // Built in SetUp, before the folder changed.
  EXPECT_EQ(form_->MoveCursor().shape(), Qt::SizeAllCursor);
}

TEST_F(SelectFormTest, GreyThenNegativeChangeTheZoneOfTheBacking) {
  const TRect zone{40, 50, 140, 120};
  Drag({40, 50}, {140, 120});
  form_->GrayButton->click();
  form_->NegativeButton->click();
  const QImage backing = Backing();
  // First, middle and last pixel of the zone; (139, 119) is the last because the right and bottom
  // edges are exclusive.
  for (const QPoint at : {QPoint(40, 50), QPoint(90, 80), QPoint(139, 119)}) {
    const QRgb o = Original(at.x(), at.y());
    // The integer division drops the remainder before the negative is taken: a sum of 202 gives
    // 67, then 188.
    const int mean = (qRed(o) + qGreen(o) + qBlue(o)) / 3;
    EXPECT_EQ(backing.pixel(at), qRgb(255 - mean, 255 - mean, 255 - mean)) << at.x() << "," << at.y();
  }
  EXPECT_EQ(backing.pixel(39, 50), Original(39, 50));
  EXPECT_EQ(backing.pixel(140, 119), Original(140, 119));
  // The control shows the backing with the frame drawn again.
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(zone.Left, zone.Top), kWhite);
  EXPECT_EQ(shown.pixel(90, 80), backing.pixel(90, 80));
  // Without a zone the whole picture turns.
  Press({400, 400});
  Release({400, 400});
  form_->NegativeButton->click();
  // This pixel lay outside the earlier zone, so it has been inverted once and never greyed.
  EXPECT_EQ(Backing().pixel(600, 500),
            qRgb(255 - qRed(Original(600, 500)), 255 - qGreen(Original(600, 500)), 255 - qBlue(Original(600, 500))));
  ExpectNoFrame();
}

TEST_F(SelectFormTest, CopyPutsTheWholeBackingOnTheClipboardOnlyWithAZone) {
  // A known text shows whether the click touched the clipboard.
  QApplication::clipboard()->setText(QStringLiteral("unchanged"));
  form_->Button1->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "unchanged") << "no zone, no copy";
  Drag({10, 10}, {60, 60});
  form_->GrayButton->click();
  form_->Button1->click();
  const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(copied.size(), QSize(697, 553));
  EXPECT_EQ(copied, Backing()) << "the whole picture with its grey zone, without the frame";
}

TEST_F(SelectFormTest, SecondPictureControlPassesItsOwnCoordinates) {
  QWidget* second = form_->Image1DD;
  // Image1DD stands elsewhere in the window, yet its local (10, 10) is taken unshifted as a point
  // of the picture, and the frame appears on Image1.
  Press({10, 10}, second);
  Move({60, 80}, second);
  Release({60, 80}, second);
  EXPECT_EQ(form_->Selection(), (TRect{10, 10, 60, 80}));
  ExpectFrameOnly({10, 10, 60, 80});
}

TEST_F(SelectFormTest, RealPointerDragSelectsAZone) {
  const QPoint from = Image1()->mapToGlobal(QPoint(200, 150)), to = Image1()->mapToGlobal(QPoint(260, 230));
  // These events pass through the display server, unlike those of Send, and arrive later through
  // the event loop; hence the wait for the zone below.
  QProcess::execute("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                                "mousemove", QString::number(to.x() - 10), QString::number(to.y() - 10), "mousemove",
                                QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
  EXPECT_TRUE(WaitFor([&] { return form_->Selection() == TRect{200, 150, 260, 230}; }));
  QImage window = form_->grab().toImage();
  EXPECT_EQ(window.pixel(Image1()->mapTo(form_.get(), QPoint(200, 150))), kWhite);
}

TEST(SelectFormEmpty, ButtonsChangeNothingWithoutAPicture) {
  TSelectForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mousePress(form.Image1, Qt::LeftButton, {}, {10, 10});
  QTest::mouseMove(form.Image1, {50, 50});
  QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, {50, 50});
  // A zone can be drawn without a picture, so the buttons are tried with a zone set and an empty
  // bitmap.
  EXPECT_TRUE(form.HasSelection());
  form.GrayButton->click();
  form.NegativeButton->click();
  form.Button1->click();
  EXPECT_TRUE(form.BackingBitmap().Empty());
  EXPECT_TRUE(form.Image1->Picture().Bitmap().Empty());
}

}  // namespace
}  // namespace kolbrix::test
