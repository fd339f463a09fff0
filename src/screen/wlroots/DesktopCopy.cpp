/*
 * Assembles one picture of a desktop rectangle from the outputs it crosses. CopyDesktopRect first
 * captures each output's share at that output's own density, then creates the picture at the scale
 * the connection reports for the rectangle, and finally has Place copy or enlarge each part into
 * its spot. Because the captures come first, picture is still untouched when one of them raises.
 */
#include "screen/wlroots/DesktopCopy.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/core/Translation.h"
#include "screen/wlroots/ScreencopyFrame.h"

namespace kolbrix::screen::wlroots {

using formats::TBitmap;
using formats::TRect;

namespace {

struct TPart {
  TRect Logical;  // on the desktop
  std::unique_ptr<TBitmap> Pixels;
};

int Scaled(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

// Draws the part's pixels over target of the picture, repeating pixels where target is larger.
void Place(const TBitmap& pixels, const TRect& target, TBitmap& picture) {
  const int width = target.Width(), height = target.Height();
  if (width == pixels.GetWidth() && height == pixels.GetHeight()) {
    for (int y = 0; y < height; ++y)
      std::memcpy(picture.ScanLine(target.Top + y) + target.Left * 3, pixels.ScanLine(y),
                  static_cast<size_t>(width) * 3);
    return;
  }
  // The source column for each target column, worked out once because it is the same in every row:
  // 2 pixels spread over 4 give columns 0, 0, 1, 1.
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    columns[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * pixels.GetWidth() / width);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = pixels.ScanLine(static_cast<int>(int64_t{y} * pixels.GetHeight() / height));
    uint8_t* row = picture.ScanLine(target.Top + y) + target.Left * 3;
    for (int x = 0; x < width; ++x) std::memcpy(row + x * 3, source + columns[static_cast<size_t>(x)] * 3, 3);
  }
}

}  // namespace

void CopyDesktopRect(TWaylandConnection& connection, const TRect& rect, bool cursor, TBitmap& picture) {
  std::vector<TPart> parts;
  for (const TWaylandOutput& output : connection.Outputs()) {
    const TRect logical = formats::Intersect(rect, output.Logical);
    if (logical.IsEmpty()) continue;
    // The capture wants coordinates relative to the output: a part starting at 2000 on an output
    // that starts at 1920 is asked for at 80.
    const TRect onOutput = formats::Bounds(logical.Left - output.Logical.Left, logical.Top - output.Logical.Top,
                                           logical.Width(), logical.Height());
    parts.push_back({logical, std::make_unique<TBitmap>()});
    CopyOutputFrame(connection, output, onOutput, cursor, *parts.back().Pixels);
  }
  if (parts.empty()) throw EWaylandError(formats::Tr("no output shows this part of the desktop"));
  const double scale = connection.PixelScale(rect);
  picture.Assign(TBitmap(Scaled(rect.Width(), scale), Scaled(rect.Height(), scale), formats::pf24bit));
  for (const TPart& part : parts) {
    // Edges are scaled rather than widths, so neighbouring parts round their common edge to the
    // same pixel and leave no gap: at scale 1.5 an edge 101 from the rectangle's left becomes 152
    // for both.
    const TRect target =
        formats::Rect(Scaled(part.Logical.Left - rect.Left, scale), Scaled(part.Logical.Top - rect.Top, scale),
                      Scaled(part.Logical.Right - rect.Left, scale), Scaled(part.Logical.Bottom - rect.Top, scale));
    Place(*part.Pixels, formats::Intersect(target, formats::Bounds(0, 0, picture.GetWidth(), picture.GetHeight())),
          picture);
  }
}

}  // namespace kolbrix::screen::wlroots
