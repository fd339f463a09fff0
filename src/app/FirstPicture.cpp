#include "app/FirstPicture.h"

#include <utility>

#include "formats/core/Orientation.h"
#include "formats/core/Picture.h"

namespace kolbrix::app {

namespace {

using namespace formats;

// A side as libjpeg scales it to 1/2^shift: rounded up.
int ScaledSide(int side, int shift) { return (side + (1 << shift) - 1) >> shift; }

// The smallest of libjpeg's scales (1/2, 1/4, 1/8) at which the upright picture still covers
// target; full size where none does.
TJPEGScale FirstScale(int width, int height, const TRect& target) {
  int shift = 0;
  while (shift < static_cast<int>(jsEighth) && ScaledSide(width, shift + 1) >= target.Width() &&
         ScaledSide(height, shift + 1) >= target.Height())
    ++shift;
  return static_cast<TJPEGScale>(shift);
}

}  // namespace

bool ShowReducedFirst(TJPEGImage& jpeg, widgets::TImageColorizer& view) {
  int width = jpeg.Width(), height = jpeg.Height();
  if (jpeg.Orientation() >= orTransposed) std::swap(width, height);
  const TJPEGScale scale = FirstScale(width, height, view.DrawRectFor(width, height));
  if (scale == jsFullSize) return false;
  const TJPEGScale before = jpeg.Scale();
  jpeg.SetScale(scale);
  TBitmap reduced;
  try {
    reduced.Assign(jpeg.Bitmap());
  } catch (...) {
    jpeg.SetScale(before);
    throw;
  }
  // The image decodes at full size again when next asked; the reduced pixels stay with reduced.
  jpeg.SetScale(before);
  reduced.SetOrientation(jpeg.Orientation());
  TPicture first;
  first.Assign(&reduced);
  TurnUpright(first);
  view.PictureOriginal().Assign(first);
  view.repaint();
  return true;
}

}  // namespace kolbrix::app
