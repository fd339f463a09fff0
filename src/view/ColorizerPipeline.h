#pragma once

#include <functional>
#include <memory>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "view/NoiseLayer.h"
#include "view/PixelFormula.h"

namespace kolbrix::view {

// How often the pipeline rebuilt its intermediate images, so that callers (and tests) can see
// that tone and colour settings reuse them.
struct TPipelineStatistics {
  int EffectCacheBuilds = 0;
  int NoiseLayerBuilds = 0;
  int Derivations = 0;
};

// The colorizer's effect pipeline: it never alters PictureOriginal for an effect but re-derives
// the working picture Picture from it whenever the original or one of the nineteen effect
// settings changes. The spatial result (EffectCache) and the noise (NoiseLayer) are kept until
// the original or their own setting changes, so that moving a tone or colour setting only runs
// the per-pixel formula.
class TColorizerPipeline {
 public:
  TColorizerPipeline();
  ~TColorizerPipeline();
  TColorizerPipeline(const TColorizerPipeline&) = delete;
  TColorizerPipeline& operator=(const TColorizerPipeline&) = delete;

  // Loading, assigning, pasting into or clearing PictureOriginal runs OriginalChanged.
  formats::TPicture& PictureOriginal() { return pictureOriginal_; }
  formats::TPicture& Picture() { return picture_; }

  // Brings the original to 24 bits, or keeps it at 8 bits until an effect needs its colours
  // (drawing any other kind of graphic onto white), drops the intermediate images and re-derives
  // Picture.
  void OriginalChanged();
  // Recomputes every pixel of Picture from the original (or EffectCache) with the settings.
  void ApplyEffects();

  // Called whenever Picture holds a newly derived (or cleared) image.
  std::function<void()> OnChange;

  int PicBrightness() const { return brightness_; }
  int PicContrast() const { return contrast_; }
  bool PicGrayScale() const { return grayScale_; }
  int PicLightness() const { return lightness_; }
  int PicDarkness() const { return darkness_; }
  int PicSaturation() const { return saturation_; }
  int PicSplitlight() const { return splitlight_; }
  bool PicInvert() const { return invert_; }
  int PicColorNoise() const { return colorNoise_; }
  int PicMonoNoise() const { return monoNoise_; }
  int PicPosterize() const { return posterize_; }
  int PicSolorize() const { return solorize_; }
  bool PicEmboss() const { return emboss_; }
  int PicMosaic() const { return mosaic_; }
  int PicSplitBlur() const { return splitBlur_; }
  int PicGaussianBlur() const { return gaussianBlur_; }
  int PicAntiAlias() const { return antiAlias_; }
  int PicTrace() const { return trace_; }
  int PicTile() const { return tile_; }

  // Each setter keeps the value in its range, applies its side effects on the other settings and
  // re-derives Picture, also when the value does not change.
  void SetPicBrightness(int value);
  void SetPicContrast(int value);
  void SetPicGrayScale(bool value);
  void SetPicLightness(int value);
  void SetPicDarkness(int value);
  void SetPicSaturation(int value);
  void SetPicSplitlight(int value);
  void SetPicInvert(bool value);
  void SetPicColorNoise(int value);
  void SetPicMonoNoise(int value);
  void SetPicPosterize(int value);
  void SetPicSolorize(int value);
  void SetPicEmboss(bool value);
  void SetPicMosaic(int value);
  void SetPicSplitBlur(int value);
  void SetPicGaussianBlur(int value);
  void SetPicAntiAlias(int value);
  void SetPicTrace(int value);
  void SetPicTile(int value);

  const TNoiseLayer* NoiseLayer() const { return noiseLayer_.get(); }
  const formats::TBitmap* EffectCache() const { return effectCache_.get(); }
  const TPipelineStatistics& Statistics() const { return statistics_; }

 private:
  enum class TSpatial { None, Emboss, Mosaic, SplitBlur, GaussianBlur, AntiAlias, Trace, Tile };

  const formats::TBitmap* OriginalBitmap() const;
  void ConvertOriginal();
  void SetNoise(TNoiseKind kind, int value);
  void BuildNoiseLayer();
  void SetSpatial(TSpatial kind, int value);
  void ClearSpatialExcept(TSpatial kind);
  TSpatial ActiveSpatial() const;
  void BuildEffectCache(TSpatial kind);
  void UpdateTileSize();
  void TileBitmap(formats::TBitmap& target) const;
  void Derive(const formats::TBitmap& source, const TPixelFormulaSettings& settings);
  TPixelFormulaSettings FormulaSettings() const;
  void NotifyChange();

  formats::TPicture pictureOriginal_;
  formats::TPicture picture_;
  std::unique_ptr<TNoiseLayer> noiseLayer_;
  std::unique_ptr<formats::TBitmap> effectCache_;
  bool converting_ = false;
  TPipelineStatistics statistics_;

  int brightness_ = 0;
  int contrast_ = 0;
  bool grayScale_ = false;
  int lightness_ = 0;
  int darkness_ = 0;
  int saturation_ = 0;
  int splitlight_ = 0;
  bool invert_ = false;
  int colorNoise_ = 0;
  int monoNoise_ = 0;
  int posterize_ = 0;
  int solorize_ = 0;
  bool emboss_ = false;
  int mosaic_ = 0;
  int splitBlur_ = 0;
  int gaussianBlur_ = 0;
  int antiAlias_ = 0;
  int trace_ = 0;
  int tile_ = 0;
  int tileWidth_ = 10;
  int tileHeight_ = 10;
};

}  // namespace kolbrix::view
