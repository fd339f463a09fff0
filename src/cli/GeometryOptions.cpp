/*
 * Parses --crop and --resize into TGeometrySteps and carries them out on a picture. PrepareResize
 * comes first, while the graphic still has its full size: it fixes the final size and may have a
 * JPEG decoded smaller. CropPicture and ResizePixels follow, and the size from PrepareResize must
 * be handed on to ResizePixels. Sizes are worked out as doubles and become int only after the
 * check against kMaxSide.
 */
#include "cli/GeometryOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "cli/CommandLine.h"
#include "cli/ImageFiles.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"
#include "formats/jpeg/JpegImage.h"
#include "view/PictureCrop.h"
#include "view/Resample.h"

namespace kolbrix::cli {

namespace {

using namespace formats;

// The longest side the converter makes or crops, and the farthest a crop may start from the
// picture; the pixel-buffer limit of the read refuses large pictures well before either.
constexpr int kMaxSide = 1 << 20;
// With kMaxSide this keeps offset plus side within an int: 2^30 + 2^20 is 1074790400, below
// 2147483647.
constexpr int kMaxOffset = 1 << 30;
constexpr double kMaxPercent = 100000;
// Orientations 5 to 8 turn the picture a quarter: its width becomes its height.
constexpr int kFirstTurningOrientation = 5;
// libjpeg's reduced scales, smallest first, and how much larger than the size asked for the
// decoded picture stays, so that the filter and not the decoder decides what the result holds.
constexpr std::pair<TJPEGScale, int> kJpegScales[] = {{jsEighth, 8}, {jsQuarter, 4}, {jsHalf, 2}};
constexpr double kJpegScaleMargin = 2;

// A side as a whole number of pixels, at least one.
double Rounded(double side) { return std::max(1.0, std::floor(side + 0.5)); }

// A signed offset as a geometry writes it, "+10" or "-10".
bool ReadOffset(const std::string& text, int& value) {
  // Skips the sign, which the pattern in SetCrop makes sure is there; the range check therefore
  // applies to the bare digits.
  if (!ReadInt(text.substr(1), 0, kMaxOffset, value)) return false;
  if (text[0] == '-') value = -value;
  return true;
}

// An empty text needs its own test, since strtod stops at its end just as after a good number. The
// bounds also refuse the "inf" and "nan" that strtod accepts.
bool ReadPercent(const std::string& text, TResize& resize) {
  char* end = nullptr;
  resize.Kind = TResize::rkPercent;
  resize.Percent = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && resize.Percent > 0 && resize.Percent <= kMaxPercent;
}

// WxH, WxH!, WxH>, W or xH.
bool ReadSize(const std::string& text, TResize& resize) {
  // The patterns must match the whole text, so signs, spaces and fractions are refused before
  // ReadInt checks the range. Kind may be set even when false is returned; SetResize then discards
  // the whole TResize.
  static const std::regex kBox("([0-9]+)x([0-9]+)([!>]?)"), kWidth("[0-9]+"), kHeight("x([0-9]+)");
  std::smatch part;
  if (std::regex_match(text, part, kBox)) {
    resize.Kind = part[3] == "!" ? TResize::rkExact : part[3] == ">" ? TResize::rkShrinkOnly : TResize::rkFit;
    return ReadInt(part[1], 1, kMaxSide, resize.Width) && ReadInt(part[2], 1, kMaxSide, resize.Height);
  }
  if (std::regex_match(text, kWidth)) {
    resize.Kind = TResize::rkWidth;
    return ReadInt(text, 1, kMaxSide, resize.Width);
  }
  resize.Kind = TResize::rkHeight;
  return std::regex_match(text, part, kHeight) && ReadInt(part[1], 1, kMaxSide, resize.Height);
}

// The smaller of the two ratios wins, so neither side passes the box: 4000x3000 in 800x800 has
// ratios 0.2 and 0.267 and gives 800x600. A very thin picture keeps one pixel: 1000x2 in 100x100
// gives 100x1.
std::pair<double, double> FitWithin(int width, int height, int boxWidth, int boxHeight) {
  const double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
  return {Rounded(width * scale), Rounded(height * scale)};
}

// Returns doubles because a derived side can be far too large for an int; ResizedSize checks it
// before converting.
std::pair<double, double> Size(const TResize& resize, int width, int height) {
  switch (resize.Kind) {
    case TResize::rkExact: return {resize.Width, resize.Height};
    case TResize::rkShrinkOnly:
      if (width <= resize.Width && height <= resize.Height) return {width, height};
      return FitWithin(width, height, resize.Width, resize.Height);
    case TResize::rkWidth: return {resize.Width, Rounded(static_cast<double>(height) * resize.Width / width)};
    case TResize::rkHeight: return {Rounded(static_cast<double>(width) * resize.Height / height), resize.Height};
    case TResize::rkPercent: return {Rounded(width * resize.Percent / 100), Rounded(height * resize.Percent / 100)};
    default: return FitWithin(width, height, resize.Width, resize.Height);
  }
}

}  // namespace

std::string SetCrop(const std::string& text, TGeometrySteps& steps) {
  static const std::regex kGeometry("([0-9]+)x([0-9]+)([+-][0-9]+)([+-][0-9]+)");
  std::smatch part;
  int width, height, left, top;
  if (!std::regex_match(text, part, kGeometry) || !ReadInt(part[1], 1, kMaxSide, width) ||
      !ReadInt(part[2], 1, kMaxSide, height) || !ReadOffset(part[3], left) || !ReadOffset(part[4], top))
    return Tr("--crop takes WxH+X+Y, such as 640x480+10+20");
  steps.Crop = Bounds(left, top, width, height);
  steps.CropText = text;
  return {};
}

std::string SetResize(const std::string& text, TGeometrySteps& steps) {
  TResize resize{.Text = text};
  const bool good = text.ends_with('%') ? ReadPercent(text.substr(0, text.size() - 1), resize) : ReadSize(text, resize);
  if (!good) return Tr("--resize takes WxH, WxH!, WxH>, W, xH or N%, such as 800x600 or 50%");
  steps.Resize = resize;
  return {};
}

// One given side can force a huge other one: width 1000 asked of a 1x20000 picture means a height
// of 20000000, which is refused because it is over 1048576.
std::pair<int, int> ResizedSize(const TResize& resize, int width, int height) {
  const auto [newWidth, newHeight] = Size(resize, width, height);
  if (newWidth > kMaxSide || newHeight > kMaxSide)
    throw Exception(
        FormatText(Tr("--resize %1$s would make a picture of %2$.0fx%3$.0f pixels, more than %4$d on a side"),
                   resize.Text.c_str(), newWidth, newHeight, kMaxSide));
  return {static_cast<int>(newWidth), static_cast<int>(newHeight)};
}

std::optional<TSize> PrepareResize(TPicture& picture, const TGeometrySteps& steps, bool upright) {
  // A crop is given in pixels of the full-size picture, so a reduced decode would make it cut the
  // wrong part.
  if (!steps.Resize || steps.Crop) return std::nullopt;
  TGraphic& graphic = *picture.Graphic();
  const bool turned = upright && graphic.Orientation() >= kFirstTurningOrientation;
  // The size is that of the picture after TurnUpright, which has not run yet: a 4000x3000 file
  // with orientation 6 counts as 3000x4000.
  const int width = turned ? graphic.Height() : graphic.Width(), height = turned ? graphic.Width() : graphic.Height();
  const TSize size = ResizedSize(*steps.Resize, width, height);
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(&graphic)) {
    // The tighter side decides. For 4000x3000 going to 400x300 room is 10: an eighth would need
    // 16, a quarter needs 8, so the quarter is taken and the filter gets about 1000x750. The
    // scales run from smallest up, so the first that fits spares the most work.
    const double room = std::min(static_cast<double>(width) / size.first, static_cast<double>(height) / size.second);
    for (const auto& [scale, denominator] : kJpegScales)
      if (room >= kJpegScaleMargin * denominator) {
        jpeg->SetScale(scale);
        break;
      }
  }
  return size;
}

void CropPicture(TPicture& picture, const TGeometrySteps& steps) {
  if (!steps.Crop) return;
  const std::unique_ptr<TBitmap> pixels = PixelsOf(*picture.Graphic());
  TBitmap part;
  if (!view::CropBitmap(*pixels, *steps.Crop, part))
    throw Exception(FormatText(Tr("--crop %1$s lies outside the picture (%2$dx%3$d)"), steps.CropText.c_str(),
                               pixels->Width(), pixels->Height()));
  picture.SetGraphic(&part);
}

void ResizePixels(TBitmap& pixels, const TGeometrySteps& steps, const std::optional<TSize>& prepared, int threads) {
  if (!steps.Resize) return;
  // The prepared size must win over a new calculation, since the pixels may come from a reduced
  // decode: 10% of a 4000 pixel width is 400, but 10% of the 1000 pixels decoded at a quarter
  // would be 100.
  const auto [width, height] = prepared ? *prepared : ResizedSize(*steps.Resize, pixels.Width(), pixels.Height());
  if (width == pixels.Width() && height == pixels.Height()) return;
  view::ResampleBitmap(pixels, width, height, pixels, threads);
}

}  // namespace kolbrix::cli
