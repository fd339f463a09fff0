#pragma once

#include <optional>
#include <string>
#include <utility>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"

namespace kolbrix::cli {

// A new size as --resize gives it: WxH fits within W x H keeping the aspect (enlarging a smaller
// picture), WxH! is exactly W x H, WxH> fits within W x H only a picture larger than that, W and
// xH give one side and keep the aspect, N% scales both sides.
struct TResize {
  enum TKind { rkFit, rkExact, rkShrinkOnly, rkWidth, rkHeight, rkPercent };
  TKind Kind = rkFit;
  int Width = 0;
  int Height = 0;
  double Percent = 0;
  std::string Text;  // as given, for messages
};

// The picture's geometry asked for on the command line: the part of the upright picture that
// --crop WxH+X+Y keeps, before the effects, and the size --resize gives the finished picture.
// A second --crop or --resize replaces the first.
struct TGeometrySteps {
  std::optional<formats::TRect> Crop;
  std::string CropText;
  std::optional<TResize> Resize;
};

// Parse the text after --crop or --resize into steps; return a usage message, empty when it is
// well formed.
std::string SetCrop(const std::string& text, TGeometrySteps& steps);
std::string SetResize(const std::string& text, TGeometrySteps& steps);

// The width and height resize gives a picture of width x height, at least one pixel each.
// Raises an error when a side would pass the largest the converter makes.
std::pair<int, int> ResizedSize(const TResize& resize, int width, int height);

using TSize = std::pair<int, int>;

// Where a resize is all the geometry asked for, the size the picture ends at, worked out from
// the picture as read (turned upright when upright is set), before it is decoded: a JPEG image
// that this makes smaller by half or more is then decoded at the smallest of libjpeg's scales
// (1/2, 1/4, 1/8) that keeps it at least twice as large as that size, which spares most of the
// decoder's work and leaves the filter the detail it needs. None without a resize or with a crop.
std::optional<TSize> PrepareResize(formats::TPicture& picture, const TGeometrySteps& steps, bool upright);

// Keeps the part of the picture the crop asks for, cut to the picture; raises an error naming
// the crop when it lies wholly outside the picture.
void CropPicture(formats::TPicture& picture, const TGeometrySteps& steps);
// Gives the pixels the size prepared, or else the size the resize asks for, resampled on up to
// threads threads.
void ResizePixels(formats::TBitmap& pixels, const TGeometrySteps& steps, const std::optional<TSize>& prepared,
                  int threads);

}  // namespace kolbrix::cli
