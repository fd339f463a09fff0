#pragma once

#include "formats/core/Graphic.h"
#include "view/EffectOperations.h"
#include "widgets/PictureControl.h"

namespace kolbrix::widgets {

// A picture control with one-shot effects: each method rewrites the picture once, in place, and
// the control repaints. It keeps no unaltered copy: an effect applied twice is applied twice.
class TProEffectImage : public TImage {
 public:
  explicit TProEffectImage(QWidget* parent = nullptr) : TImage(parent) {}

  void Effect_Invert() { Apply<&view::Effect_Invert>(); }
  void Effect_AddColorNoise(int amount) { Apply<&view::Effect_AddColorNoise>(amount); }
  void Effect_AddMonoNoise(int amount) { Apply<&view::Effect_AddMonoNoise>(amount); }
  void Effect_AntiAlias() { Apply<&view::Effect_AntiAlias>(); }
  void Effect_Contrast(int amount) { Apply<&view::Effect_Contrast>(amount); }
  void Effect_FishEye(int amount) { Apply<&view::Effect_FishEye>(amount); }
  void Effect_GrayScale() { Apply<&view::Effect_GrayScale>(); }
  void Effect_Lightness(int amount) { Apply<&view::Effect_Lightness>(amount); }
  void Effect_Darkness(int amount) { Apply<&view::Effect_Darkness>(amount); }
  void Effect_Saturation(int amount) { Apply<&view::Effect_Saturation>(amount); }
  void Effect_SplitBlur(int distance) { Apply<&view::Effect_SplitBlur>(distance); }
  void Effect_GaussianBlur(int amount) { Apply<&view::Effect_GaussianBlur>(amount); }
  void Effect_Mosaic(int size) { Apply<&view::Effect_Mosaic>(size); }
  void Effect_Twist(int amount) { Apply<&view::Effect_Twist>(amount); }
  void Effect_Splitlight(int passes) { Apply<&view::Effect_Splitlight>(passes); }
  void Effect_Tile(int count) { Apply<&view::Effect_Tile>(count); }
  void Effect_SpotLight(int amount, const formats::TRect& rect) { Apply<&view::Effect_SpotLight>(amount, rect); }
  void Effect_Trace(int intensity) { Apply<&view::Effect_Trace>(intensity); }
  void Effect_Emboss() { Apply<&view::Effect_Emboss>(); }
  void Effect_Solorize(int threshold) { Apply<&view::Effect_Solorize>(threshold); }
  void Effect_Posterize(int step) { Apply<&view::Effect_Posterize>(step); }
  void Effect_Sharpen(int amount) { Apply<&view::Effect_Sharpen>(amount); }
  void Effect_Spray(int amount) { Apply<&view::Effect_Spray>(amount); }
  void Effect_Sepia(int depth) { Apply<&view::Effect_Sepia>(depth); }

 private:
  // The effects that work on a copy assign it back, which repaints; those that work on the
  // bitmap itself do not announce it, so every effect repaints once it is done.
  template <auto Effect, typename... TArguments>
  void Apply(const TArguments&... arguments) {
    Effect(Picture(), arguments...);
    Invalidate();
  }
};

}  // namespace kolbrix::widgets
