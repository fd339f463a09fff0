/*
 * Triggers the menu commands that hide and show the desktop's icons, taskbar and wallpaper, and
 * checks the outcome on the X server: whether windows are mapped, and what the root window shows
 * and announces. The wallpaper command takes its picture from the desktop's settings when they
 * name a usable one, and otherwise restores the background it removed. Settings and root
 * background live outside the main window, so the tests set both themselves before they toggle,
 * and the last one leaves a plain black root.
 */
#include "app/AppTestSupport.h"
#include "capture/DesktopToggles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "platform/BitmapImage.h"
#include "screen/SessionBackend.h"
#include "screen/x11/RootBackground.h"
#include "support/SettingsKeys.h"
#include "support/XTestWindow.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;

const char* const kBackground = "org.gnome.desktop.background";

class DesktopTogglesTest : public MainWindowTest {
 protected:
  // The colour of a pixel of the root window that no window covers, and whether a wallpaper
  // pixmap is announced.
  std::pair<formats::TColor, bool> RootState() {
    formats::TBitmap corner;
    // Pixel (2, 2) of this corner is (62, 62) on the screen, the point the wallpaper test looks up
    // in the decoded file.
    screen::SessionCapture().Grab(Bounds(60, 60, 4, 4), corner);
    // _XROOTPMAP_ID is where programs that set a wallpaper publish its pixmap for others to read;
    // left behind after a removal, it would name a picture no longer shown.
    const bool announced =
        !connection_.Property32(connection_.Root(), connection_.Atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP).empty();
    return {corner.GetPixelColor(2, 2), announced};
  }
  screen::x11::TXcbConnection connection_;
};

TEST_F(DesktopTogglesTest, TheIconsAndTheTaskbarHideAndShowAgain) {
  TTestWindow icons(connection_, Bounds(0, 0, 1280, 1024), 0x204080, "_NET_WM_WINDOW_TYPE_DESKTOP");
  TTestWindow dock(connection_, Bounds(0, 1000, 1280, 24), 0x202020, "_NET_WM_WINDOW_TYPE_DOCK");
  struct TToggle {
    const char* Command;
    TTestWindow& Toggled;
    TTestWindow& Other;
  };
  // Each command is paired with the window it must leave alone, so one that hid both would fail.
  const TToggle toggles[] = {{"Icnes2", icons, dock}, {"Barredetches1", dock, icons}};
  for (const TToggle& toggle : toggles) {
    SCOPED_TRACE(toggle.Command);
    form_->MenuItem(toggle.Command)->trigger();
    EXPECT_TRUE(WaitFor([&] { return !IsMapped(connection_, toggle.Toggled.Id()); })) << "hidden";
    EXPECT_TRUE(IsMapped(connection_, toggle.Other.Id()));
    form_->MenuItem(toggle.Command)->trigger();
    EXPECT_TRUE(WaitFor([&] { return IsMapped(connection_, toggle.Toggled.Id()); })) << "shown again";
  }
}

TEST_F(DesktopTogglesTest, TheWallpaperGoesAndComesBackFromTheSettingsWhichStayAsTheyWere) {
  // The first picture has the screen's size, so a screen pixel can be looked up in the file at the
  // same place. The second is smaller but of one colour, so scaling it leaves the expected colour
  // unchanged.
  const std::string first = MakePicture("papier1.png", "-size 1280x1024 gradient:'#ff8000'-'#0040ff' -depth 8");
  const std::string second = MakePicture("papier2.png", "-size 640x480 xc:'#30c030'");
  SetSettingText(kBackground, "picture-uri", "file://" + first);
  // A second main window is made just to read the setting: form_ was built before the setting
  // changed, and gets the path by hand on the next line.
  EXPECT_EQ(app::TPrincipalForm().EditWallpaper, first) << "read when the main window is made";
  form_->EditWallpaper = first;
  // The desktop shows the wallpaper at first.
  formats::TPicture picture;
  picture.LoadFromFile(first);
  formats::TBitmap scratch;
  screen::x11::SetRootBackground(&platform::BitmapOf(*picture.Graphic(), scratch));
  const auto shown = RootState();
  const TRgbImage expected = DecodeWithImageMagick(first);
  // Three bytes a pixel, 1280 pixels a row: (62 * 1280 + 62) * 3 = 238266 is the red byte of pixel
  // (62, 62).
  const size_t at = (62 * 1280 + 62) * 3;
  ASSERT_EQ(shown, std::make_pair(formats::RGB(expected.Rgb[at], expected.Rgb[at + 1], expected.Rgb[at + 2]), true));
  const auto removed = std::make_pair(formats::clBlack, false);

  form_->MenuItem("Papierpeint1")->trigger();
  EXPECT_EQ(form_->EditWallpaper, "");
  EXPECT_EQ(RootState(), removed);
  form_->MenuItem("Papierpeint1")->trigger();
  EXPECT_EQ(form_->EditWallpaper, first);
  EXPECT_EQ(RootState(), shown) << "twice: as it was";

  // Another wallpaper chosen in the desktop's settings meanwhile is the one shown next.
  SetSettingText(kBackground, "picture-uri", "file://" + second);
  form_->MenuItem("Papierpeint1")->trigger();
  EXPECT_EQ(form_->EditWallpaper, second);
  EXPECT_EQ(RootState(), std::make_pair(formats::RGB(0x30, 0xc0, 0x30), true)) << "scaled to the screen";
  form_->MenuItem("Papierpeint1")->trigger();
  EXPECT_EQ(RootState(), removed);
  EXPECT_EQ(SettingText(kBackground, "picture-uri"), "file://" + second) << "the settings are never written";

  // Without a wallpaper in the settings the toggle brings back what it removed.
  SetSettingText(kBackground, "picture-uri", "");
  // EditWallpaper is empty both before this trigger, which shows the background, and before the
  // next, which removes it. The command therefore cannot tell from that field alone which way to
  // go.
  form_->MenuItem("Papierpeint1")->trigger();
  EXPECT_EQ(form_->EditWallpaper, "");
  EXPECT_EQ(RootState(), std::make_pair(formats::RGB(0x30, 0xc0, 0x30), true));
  form_->MenuItem("Papierpeint1")->trigger();
  EXPECT_EQ(RootState(), removed);
}

// With the desktop's default settings, which name a picture that is not here, the background
// another program set (a plain colour, a tiled picture) goes and comes back exactly.
TEST_F(DesktopTogglesTest, ABackgroundSetByAnotherProgramComesBackExactly) {
  const std::string tile = MakePicture("carreau.png", "-size 96x64 gradient:'#e02020'-'#2020e0' -depth 8");
  for (const std::string& setter :
       {std::string("xsetroot -solid '#5a3f1c'"), "display -window root '" + tile + "' 2>/dev/null"}) {
    SCOPED_TRACE(setter);
    test::Run(setter);
    ResetSetting(kBackground, "picture-uri");
    form_->EditWallpaper = app::TPrincipalForm().EditWallpaper;
    ASSERT_FALSE(form_->EditWallpaper.empty()) << "the default names a picture";
    formats::TBitmap before;
    screen::x11::ReadRootBackground(before);
    form_->MenuItem("Papierpeint1")->trigger();
    EXPECT_EQ(RootState(), std::make_pair(formats::clBlack, false)) << "removed";
    form_->MenuItem("Papierpeint1")->trigger();
    formats::TBitmap after;
    // The whole background is compared, since a tiled picture put back at another offset could
    // still match at a single point.
    screen::x11::ReadRootBackground(after);
    EXPECT_EQ(FirstDifference(ToRgb(before), ToRgb(after)), "") << "back as it was";
    EXPECT_NE(RootState().first, formats::clBlack);
  }
  test::Run("xsetroot -solid black");  // the plain background the other tests expect
}

}  // namespace
}  // namespace kolbrix::test
