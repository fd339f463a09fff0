/*
 * Runs screen::Capture against a fake screen whose pixels encode their own position, so that a
 * bitmap shows which part of the screen it came from. A test sets up TFakeScreen, installs it with
 * TInstalledBackend and captures through SessionCapture; the fake records the rectangles and the
 * cursor flag it was given, and Mismatch recomputes the expected pixels. The fake must be
 * installed before SessionCapture is called and must outlive the installation, which is why it is
 * declared first. The last test checks how installations nest.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "screen/Capture.h"
#include "screen/SessionBackend.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using formats::RGB;
using formats::TBitmap;
using formats::TColor;
using formats::TRect;
using screen::TCaptured;
using screen::TCaptureRequest;

// The colour the fake screen shows at a point: each pixel says where it is.
TColor ScreenColour(int x, int y) { return RGB(static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 7); }

// ScreenColour has a blue of 7 everywhere, so white cannot be mistaken for a screen pixel.
const TColor kCursorColour = RGB(255, 255, 255);

// A 64 x 48 screen with a window in the foreground and a 2 x 2 white cursor whose hotspot is its
// bottom-right pixel; it notes what it was asked to grab.
class TFakeScreen : public screen::TScreenCapture {
 public:
  std::string Unavailable() const override { return {}; }
  TRect ScreenRect() override { return Bounds(0, 0, 64, 48); }
  std::optional<TRect> ForegroundWindow(screen::TWindowArea area) override {
    if (!WindowInFront) return std::nullopt;
    // Any area other than waFrame gets the client rectangle.
    return area == screen::waFrame ? Frame : Client;
  }
  void Grab(const TRect& rect, TBitmap& bitmap) override {
    Grabs.push_back(rect);
    TBitmap grabbed(rect.Width(), rect.Height(), formats::pf24bit);
    // Coordinates are turned back into screen ones before colouring. On this screen the largest
    // values are 63 * 3 = 189 and 47 * 5 = 235, so the bytes do not wrap and no two pixels share a
    // colour.
    for (int y = 0; y < rect.Height(); ++y)
      for (int x = 0; x < rect.Width(); ++x) grabbed.SetPixelColor(x, y, ScreenColour(rect.Left + x, rect.Top + y));
    bitmap.Assign(grabbed);
  }
  // Only noted: Grab here paints no cursor whatever the flag says, so a cursor in the result has
  // to come from Cursor().
  void SetCursorInGrab(bool cursor) override { CursorInGrab = cursor; }
  std::optional<screen::TCursorImage> Cursor() override {
    if (!CursorShows) return std::nullopt;
    screen::TCursorImage cursor;
    cursor.Position = Pointer;
    // The hotspot lies on the pointer, so with the pointer at (20, 14) the cursor covers columns
    // 19 and 20 and rows 13 and 14.
    cursor.Hotspot = {1, 1};
    cursor.Width = cursor.Height = 2;
    // Four opaque white pixels, alpha in the top byte.
    cursor.Argb.assign(4, 0xFFFFFFFF);
    return cursor;
  }

  bool WindowInFront = true;
  TRect Frame = Bounds(10, 5, 30, 25);
  TRect Client = Bounds(12, 10, 26, 18);
  bool CursorShows = true;
  formats::TPoint Pointer{20, 14};
  std::vector<TRect> Grabs;
  // Empty until SetCursorInGrab is called, which tells "never told" apart from "told false".
  std::optional<bool> CursorInGrab;
};

// Whether the bitmap shows the screen at area, with the cursor where the pointer is when drawn.
std::string Mismatch(const TBitmap& bitmap, const TRect& area, const TFakeScreen& fake, bool cursorDrawn) {
  // The size is compared first, so that the loops below read no pixel outside the bitmap.
  if (bitmap.Width() != area.Width() || bitmap.Height() != area.Height())
    return "size " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height());
  for (int y = 0; y < area.Height(); ++y)
    for (int x = 0; x < area.Width(); ++x) {
      const int screenX = area.Left + x, screenY = area.Top + y;
      // Repeats the fake cursor's extent, the pointer's pixel and the one before it on each axis.
      // For the area at (17, 12) and the pointer at (20, 14), that is bitmap columns 2 and 3, rows
      // 1 and 2. Change it together with Cursor().
      const bool underCursor = cursorDrawn && (screenX == fake.Pointer.X || screenX == fake.Pointer.X - 1) &&
                               (screenY == fake.Pointer.Y || screenY == fake.Pointer.Y - 1);
      if (bitmap.GetPixelColor(x, y) != (underCursor ? kCursorColour : ScreenColour(screenX, screenY)))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  return "";
}

TEST(CaptureTest, TakesTheModesRectangleNarrowedToTheGeometryWithTheCursorOnTop) {
  struct TCase {
    const char* Name;
    TCaptureRequest Request;
    TRect Source;
    TRect Area;
  };
  // Source is the mode's whole rectangle; Area is the geometry moved by Source's corner and
  // clipped to Source. The part at (5, 2) of the client area at (12, 10) lands on (17, 12), and
  // the one at (20, 20) of the frame starts at (30, 25) and is cut at the frame's right and bottom
  // edges, 40 and 30. In the last case only the cursor's bottom-right pixel falls inside, at the
  // bitmap's (0, 0).
  const TCase cases[] = {
      {"screen", {screen::cmScreen, std::nullopt, false}, Bounds(0, 0, 64, 48), Bounds(0, 0, 64, 48)},
      {"window with its frame",
       {screen::cmActiveWindow, std::nullopt, true},
       Bounds(10, 5, 30, 25),
       Bounds(10, 5, 30, 25)},
      {"client area", {screen::cmClientArea, std::nullopt, true}, Bounds(12, 10, 26, 18), Bounds(12, 10, 26, 18)},
      {"a part of the client area",
       {screen::cmClientArea, Bounds(5, 2, 6, 4), true},
       Bounds(12, 10, 26, 18),
       Bounds(17, 12, 6, 4)},
      {"a part reaching beyond the window",
       {screen::cmActiveWindow, Bounds(20, 20, 100, 100), false},
       Bounds(10, 5, 30, 25),
       formats::Rect(30, 25, 40, 30)},
      {"a part as wide as an int reaches",
       {screen::cmScreen, formats::Rect(60, 0, INT_MAX, INT_MAX), true},
       Bounds(0, 0, 64, 48),
       formats::Rect(60, 0, 64, 48)},
      {"the cursor half outside",
       {screen::cmScreen, Bounds(20, 14, 8, 8), true},
       Bounds(0, 0, 64, 48),
       Bounds(20, 14, 8, 8)},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // A new fake for each case, so Grabs holds this capture's rectangle alone.
    TFakeScreen fake;
    const screen::TInstalledBackend installed(fake);
    TBitmap bitmap;
    const std::optional<TCaptured> captured = screen::Capture(screen::SessionCapture(), test.Request, bitmap);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->Source, test.Source);
    EXPECT_EQ(captured->Area, test.Area);
    EXPECT_EQ(fake.Grabs, std::vector<TRect>{test.Area}) << "only the part kept is grabbed";
    EXPECT_EQ(fake.CursorInGrab, test.Request.WithCursor) << "the backend is told whether its grab shows the cursor";
    EXPECT_EQ(bitmap.PixelFormat(), formats::pf24bit);
    EXPECT_EQ(Mismatch(bitmap, test.Area, fake, test.Request.WithCursor), "");
  }
}

TEST(CaptureTest, WithoutAWindowTheBitmapStaysAndWithNothingToKeepItEmpties) {
  TFakeScreen fake;
  const screen::TInstalledBackend installed(fake);
  // A size of its own, to show later whether Capture touched the bitmap.
  TBitmap bitmap(3, 2);
  fake.WindowInFront = false;
  // The cast value 7 is none of the modes used in these tests and is expected to give nothing,
  // just like a missing window.
  for (screen::TCaptureMode mode : {screen::cmActiveWindow, screen::cmClientArea, screen::TCaptureMode(7)})
    EXPECT_EQ(screen::Capture(screen::SessionCapture(), {mode, std::nullopt, true}, bitmap), std::nullopt) << mode;
  EXPECT_EQ(bitmap.Width(), 3) << "untouched";

  // A window wholly off the screen, and a geometry beside the window.
  fake.WindowInFront = true;
  // A window is still in front here, only with an empty rectangle, so Capture returns a result and
  // empties the bitmap instead of returning nullopt.
  fake.Frame = TRect{};
  const std::optional<TCaptured> offScreen =
      screen::Capture(screen::SessionCapture(), {screen::cmActiveWindow, std::nullopt, true}, bitmap);
  ASSERT_TRUE(offScreen);
  EXPECT_TRUE(offScreen->Source.IsEmpty());
  EXPECT_TRUE(bitmap.Empty());
  // The client area is 26 wide, so a part starting at 26 begins exactly on its right edge and
  // shares no pixel with it.
  const std::optional<TCaptured> beside =
      screen::Capture(screen::SessionCapture(), {screen::cmClientArea, Bounds(26, 0, 5, 5), true}, bitmap);
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->Source, fake.Client);
  EXPECT_TRUE(beside->Area.IsEmpty());
  // The same fake served the calls above, so this covers all of them.
  EXPECT_TRUE(fake.Grabs.empty()) << "nothing grabbed";
}

TEST(CaptureTest, AHiddenCursorIsNotDrawn) {
  TFakeScreen fake;
  fake.CursorShows = false;
  const screen::TInstalledBackend installed(fake);
  TBitmap bitmap;
  // The request still asks for the cursor; it is the fake's empty Cursor() that leaves it out.
  ASSERT_TRUE(screen::Capture(screen::SessionCapture(), {screen::cmScreen, std::nullopt, true}, bitmap));
  EXPECT_EQ(Mismatch(bitmap, Bounds(0, 0, 64, 48), fake, false), "");
}

// The backend a test installs is the session's until it goes, and the one installed before it
// comes back; so is its shell.
TEST(CaptureTest, AnInstalledBackendStandsInForTheSessionsWhileItLives) {
  // The overrides do nothing because only the shell's address is compared.
  struct TFakeShell : screen::TDesktopShell {
    void ToggleWindows(screen::TDesktopWindows) override {}
    void SetWallpaper(const TBitmap*) override {}
    void ShownWallpaper(TBitmap&) override {}
  } shell;
  TFakeScreen outer, inner;
  const screen::TInstalledBackend outerInstalled(outer, &shell);
  {
    // Installed without a shell, so SessionShell is null in this block and does not fall back to
    // the outer one.
    const screen::TInstalledBackend innerInstalled(inner);
    EXPECT_EQ(&screen::SessionCapture(), &inner);
    EXPECT_EQ(screen::SessionShell(), nullptr);
  }
  EXPECT_EQ(&screen::SessionCapture(), &outer);
  EXPECT_EQ(screen::SessionShell(), &shell);
}

}  // namespace
}  // namespace kolbrix::test
