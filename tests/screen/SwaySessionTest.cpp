/*
 * Starts a Sway session, shows the test window in it and compares a grim picture of the output
 * with the pixels the window is known to draw. The window's place comes from FocusedWindow, so
 * wrong coordinates and wrong pixels both fail here.
 */
#include <gtest/gtest.h>

#include "support/SwaySession.h"
#include "support/TestSupport.h"
#include "support/WaylandTestPixels.h"
#include "support/WaylandTestWindow.h"

namespace kolbrix::test {
namespace {

// The Wayland tests' ground: the session, its test window and grim agree on where things are.
TEST(SwaySessionTest, ShowsTheTestWindowWhereTheTreeSaysAndGrimSeesItsPixels) {
  TSwaySession session;
  ASSERT_TRUE(session.Started());
  TWaylandTestWindow window(session);
  ASSERT_TRUE(window.Shown());
  const auto rects = session.FocusedWindow();
  ASSERT_TRUE(rects);
  EXPECT_EQ(rects->Client.Width(), 320);
  EXPECT_EQ(rects->Client.Height(), 240);
  EXPECT_GT(rects->Frame.Height(), rects->Client.Height()) << "a title bar";

  const std::string picture = TempPath("grim.png");
  ASSERT_EQ(session.Run("grim -o HEADLESS-1 " + picture), 0);
  const TRgbImage output = DecodeWithImageMagick(picture);
  ASSERT_EQ(output.Width, 1024);
  // Three corners of the 320 x 240 client area and a point inside, so an offset or a scaled window
  // shows.
  for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {123, 45}}) {
    const uint32_t pixel = TestWindowPixel(x, y);
    // The pixel holds red, green and blue from bit 16 down: 0x123456 gives 0x12, 0x34, 0x56.
    EXPECT_EQ(RgbAt(output, rects->Client.Left + x, rects->Client.Top + y),
              (std::vector<uint8_t>{uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)}))
        << x << ", " << y;
  }
}

}  // namespace
}  // namespace kolbrix::test
