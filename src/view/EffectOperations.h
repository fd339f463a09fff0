#pragma once

#include <span>
#include <string_view>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"

// The one-shot effects of the effect image: each rewrites the picture's bitmap once (a picture
// holding another kind of graphic is first given an empty bitmap). They work in one of three
// ways: in place on the bitmap itself (no change notification; the host repaints), on a copy
// that is assigned back (the picture announces the change), or from a source copy into a target
// copy that is assigned back. A failing effect leaves the picture as it was. Parameters are used
// as given; a negative noise or spray amount adds nothing but still draws from the generator,
// and a negative sepia depth counts as 0.
namespace kolbrix::view {

void Effect_Invert(formats::TPicture& picture);
void Effect_AddColorNoise(formats::TPicture& picture, int amount);
void Effect_AddMonoNoise(formats::TPicture& picture, int amount);
void Effect_AntiAlias(formats::TPicture& picture);
void Effect_Contrast(formats::TPicture& picture, int amount);
// Fails with EZeroDivide for amount 0, or when a pixel lies exactly at the lens radius.
void Effect_FishEye(formats::TPicture& picture, int amount);
void Effect_GrayScale(formats::TPicture& picture);
void Effect_Lightness(formats::TPicture& picture, int amount);
void Effect_Darkness(formats::TPicture& picture, int amount);
void Effect_Saturation(formats::TPicture& picture, int amount);
void Effect_SplitBlur(formats::TPicture& picture, int distance);
void Effect_GaussianBlur(formats::TPicture& picture, int amount);
void Effect_Mosaic(formats::TPicture& picture, int size);
// Fails with EZeroDivide for amount 0 on pictures larger than one pixel.
void Effect_Twist(formats::TPicture& picture, int amount);
void Effect_Splitlight(formats::TPicture& picture, int passes);
void Effect_Tile(formats::TPicture& picture, int count);
void Effect_SpotLight(formats::TPicture& picture, int amount, const formats::TRect& rect);
void Effect_Trace(formats::TPicture& picture, int intensity);
void Effect_Emboss(formats::TPicture& picture);
void Effect_Solorize(formats::TPicture& picture, int threshold);
// Fails with EZeroDivide for step 0.
void Effect_Posterize(formats::TPicture& picture, int step);
void Effect_Sharpen(formats::TPicture& picture, int amount);
void Effect_Spray(formats::TPicture& picture, int amount);
void Effect_Sepia(formats::TPicture& picture, int depth);

// One pixel (blue, green, red) of a 24-bit source at real coordinates, interpolated from the four
// pixels around it; coordinates outside the bitmap wrap around (black for an empty one). Fails with EInvalidOp for
// coordinates that are not finite or too large to truncate to an integer.
void SampleWrapped(const formats::TBitmap& source, float sx, float sy, uint8_t* bgr);

// The effects by name, with their number of integer arguments (Effect_SpotLight takes the amount
// and the rectangle's Left, Top, Right and Bottom), for callers that choose them at run time.
struct TEffectMethod {
  std::string_view Name;
  int ArgumentCount;
  void (*Run)(formats::TPicture& picture, std::span<const int> arguments);
};
std::span<const TEffectMethod> EffectMethods();
const TEffectMethod* FindEffectMethod(std::string_view name);

}  // namespace kolbrix::view
