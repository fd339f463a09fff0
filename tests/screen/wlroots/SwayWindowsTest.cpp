/*
 * Feeds fixed JSON text to FocusedWindowInTree, with no compositor running, and checks the
 * rectangle it takes from the focused node, or that it gives none or refuses the text.
 */
#include "screen/wlroots/SwayWindows.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using formats::Bounds;
using screen::wlroots::FocusedWindowInTree;

// The shape of sway's get_tree: outputs, workspaces, tiled and floating windows.
constexpr char kTree[] = R"({"type": "root", "focused": false, "nodes": [
  {"type": "output", "name": "HEADLESS-1", "focused": false, "floating_nodes": [], "nodes": [
    {"type": "workspace", "focused": false, "nodes": [
      {"type": "con", "focused": false, "name": "other \"one\" \u00e9", "nodes": [], "floating_nodes": [],
       "rect": {"x": 0, "y": 25, "width": 500, "height": 743}}],
     "floating_nodes": [
      {"type": "floating_con", "focused": true, "nodes": [], "floating_nodes": [],
       "rect": {"x": 349, "y": 264, "width": 326, "height": 243},
       "window_rect": {"x": 3, "y": 0, "width": 320, "height": 240},
       "deco_rect": {"x": 349, "y": 239, "width": 326, "height": 25}}]}]}], "floating_nodes": []})";

TEST(SwayWindowsTest, ReadsTheFocusedWindowWithAndWithoutItsTitleBar) {
  // The frame joins the title bar to the window: it starts at the bar's top, 239, and is 25 + 243
  // = 268 high.
  EXPECT_EQ(FocusedWindowInTree(kTree, screen::waFrame), Bounds(349, 239, 326, 268));
  // window_rect counts from the corner of rect, so the client area starts at 349 + 3 = 352 and 264
  // + 0 = 264.
  EXPECT_EQ(FocusedWindowInTree(kTree, screen::waClient), Bounds(352, 264, 320, 240));
  EXPECT_EQ(FocusedWindowInTree(R"({"type": "root", "focused": true, "nodes": []})", screen::waFrame), std::nullopt)
      << "a focused output or workspace is no window";
}

TEST(SwayWindowsTest, RefusesRepliesThatAreNotJson) {
  // The 500 nested arrays are balanced, so that case expects a refusal for depth, not for syntax.
  for (const std::string& bad :
       std::vector<std::string>{"", "{", R"({"nodes": [}])", "[1, 2", std::string(500, '[') + std::string(500, ']'),
                                R"({"type": "con" "focused": true})", R"({"a": tru})"}) {
    // Cut short so that the 1000 brackets do not fill the failure message.
    SCOPED_TRACE(bad.substr(0, 40));
    EXPECT_EQ(ErrorOf([&] { FocusedWindowInTree(bad, screen::waFrame); }),
              "unreadable JSON answer from the compositor");
  }
}

}  // namespace
}  // namespace kolbrix::test
