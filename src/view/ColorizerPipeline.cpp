/*
 * Turns the original picture and the effect settings into the working picture. A new original
 * arrives through its OnChange handler in OriginalChanged, a new setting through its setter, and
 * both lead to ApplyEffects. That rebuilds the noise layer or the effect cache where one is needed
 * but missing, and Derive then makes Picture from the cache, or from the original when no spatial
 * effect is on. At most one spatial effect and one kind of noise are active at a time. The
 * converting_ flag keeps the pipeline's own changes to the original from starting another round.
 */
#include "view/ColorizerPipeline.h"

#include <algorithm>

#include "formats/core/Canvas.h"
#include "view/PixelFormula.h"
#include "view/SpatialRoutines.h"

namespace kolbrix::view {

using formats::TBitmap;
using formats::TGraphic;

namespace {

// Sets a flag for the lifetime of the object, and clears it also when an exception passes.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  // Clears the flag instead of restoring its former value, so guards on the same flag must not be
  // nested; the inner one would end the outer one's protection.
  ~TFlagGuard() { flag_ = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& flag_;
};

bool IsBitmap(const TGraphic* graphic) { return graphic && graphic->InheritsFrom(TBitmap::ClassInfo()); }

int Clamp(int value, int low, int high) { return std::clamp(value, low, high); }

// The pixels of target are those of source: they share one buffer.
bool SharesPixels(const TBitmap& source, const TBitmap& target) {
  // The test for an empty source comes first, so that row 0 exists when the addresses are
  // compared; the equal heights then make sure of it in target.
  return !source.Empty() && source.PixelFormat() == target.PixelFormat() && source.Width() == target.Width() &&
         source.Height() == target.Height() && source.ScanLine(0) == target.ScanLine(0);
}

// Whether an original of this format is shown and kept without a conversion to 24 bits.
bool ShownAsItIs(const TBitmap& bitmap) {
  return bitmap.PixelFormat() == formats::pf24bit || bitmap.PixelFormat() == formats::pf8bit;
}

}  // namespace

TColorizerPipeline::TColorizerPipeline() {
  // The handler holds this, so a copied pipeline would still report to the first one.
  pictureOriginal_.OnChange = [this](formats::TPicture&) { OriginalChanged(); };
}

// Members are destroyed in reverse order, so pictureOriginal_ goes after the picture and the
// intermediate images. A change reported that late would reach destroyed members through the
// handler.
TColorizerPipeline::~TColorizerPipeline() { pictureOriginal_.OnChange = nullptr; }

// Null both when there is no original and when it is not a bitmap, so callers need a single test.
const TBitmap* TColorizerPipeline::OriginalBitmap() const {
  const TGraphic* graphic = pictureOriginal_.Graphic();
  return IsBitmap(graphic) ? static_cast<const TBitmap*>(graphic) : nullptr;
}

void TColorizerPipeline::NotifyChange() {
  // Calling an empty std::function throws, and a handler need not be set.
  if (OnChange) OnChange();
}

// The original's own change notification would run OriginalChanged again from inside it.
void TColorizerPipeline::ConvertOriginal() {
  TFlagGuard guard(converting_);
  // Converts in place. The cast checks nothing, so callers must already know that the original is
  // a bitmap.
  EnsureTrueColor(static_cast<TBitmap&>(*pictureOriginal_.Graphic()));
}

void TColorizerPipeline::OriginalChanged() {
  // Changes made under a TFlagGuard end here; the code that made them carries on with the rest of
  // the work.
  if (converting_) return;
  TGraphic* graphic = pictureOriginal_.Graphic();
  if (!graphic) {
    picture_.Assign(static_cast<const TGraphic*>(nullptr));
    NotifyChange();
    return;
  }
  if (IsBitmap(graphic)) {
    if (!ShownAsItIs(static_cast<const TBitmap&>(*graphic))) ConvertOriginal();
    picture_.Assign(graphic);
  } else {
    // Held to the end of this branch, because both assignments to pictureOriginal_ below report a
    // change.
    TFlagGuard guard(converting_);
    graphic->OnChange = nullptr;
    TBitmap drawn;
    formats::DrawOntoWhite(*graphic, drawn);
    // Cleared only after the drawing is done: graphic was obtained from pictureOriginal_ and must
    // not be used from here on.
    pictureOriginal_.Assign(static_cast<const TGraphic*>(nullptr));
    picture_.Assign(&drawn);
    pictureOriginal_.Assign(picture_.Graphic());
  }
  // ApplyEffects compares only sizes, so without this a new original of the same size would keep
  // the effect cache of the old one.
  noiseLayer_.reset();
  effectCache_.reset();
  ApplyEffects();
}

// Noise and the spatial effects are left out: Derive gets the first as a layer and the second
// already worked into its source.
TPixelFormulaSettings TColorizerPipeline::FormulaSettings() const {
  TPixelFormulaSettings settings;
  settings.Brightness = brightness_;
  settings.Contrast = contrast_;
  settings.Lightness = lightness_;
  settings.Darkness = darkness_;
  settings.Saturation = saturation_;
  settings.Splitlight = splitlight_;
  settings.Posterize = posterize_;
  settings.Solorize = solorize_;
  settings.GrayScale = grayScale_;
  settings.Invert = invert_;
  return settings;
}

void TColorizerPipeline::ApplyEffects() {
  const TBitmap* original = OriginalBitmap();
  // Without a bitmap original the setters only store their values; these take effect when
  // OriginalChanged comes here after a load.
  if (!original || !IsBitmap(picture_.Graphic())) return;
  const TPixelFormulaSettings settings = FormulaSettings();
  // Tested by the settings and not by the layer, which may not have been built yet.
  const bool noise = colorNoise_ > 0 || monoNoise_ > 0;
  const TSpatial spatial = ActiveSpatial();
  // An 8-bit original is shown as it is, in a quarter of the memory of its 24 bits, until an
  // effect changes its pixels.
  if (original->PixelFormat() != formats::pf24bit && (noise || !LeavesPixelsUnchanged(nullptr, settings)))
    ConvertOriginal();
  const int width = original->Width(), height = original->Height();

  // The layer is missing after a new original, or when the noise was set before there was one.
  const bool noiseFits = noiseLayer_ && noiseLayer_->Width() == width && noiseLayer_->Height() == height;
  if (noise && !noiseFits) BuildNoiseLayer();

  if (spatial != TSpatial::None) {
    const bool cacheFits = effectCache_ && effectCache_->Width() == width && effectCache_->Height() == height;
    if (!cacheFits) {
      // The tile size follows from the original's size, so the one SetPicTile worked out may
      // belong to an earlier original.
      if (spatial == TSpatial::Tile) UpdateTileSize();
      BuildEffectCache(spatial);
    }
  }
  Derive(spatial != TSpatial::None ? *effectCache_ : *original, settings);
}

void TColorizerPipeline::Derive(const TBitmap& source, const TPixelFormulaSettings& settings) {
  TBitmap& target = picture_.Bitmap();
  const bool unchanged = LeavesPixelsUnchanged(noiseLayer_.get(), settings);
  // A freshly loaded original is shared with Picture until a setting changes its pixels; an 8-bit
  // one, which the formula does not read, is shared again whenever the settings leave it as it is.
  if (unchanged && source.PixelFormat() != formats::pf24bit) {
    // Assigning the source makes the two share pixels again, which the formula could not do for 8
    // bits.
    if (!SharesPixels(source, target)) target.Assign(source);
  } else if (!unchanged || !SharesPixels(source, target)) {
    // Left alone only if nothing changes and the pixels are shared already. If nothing changes but
    // they are not shared, the formula still runs, to replace what earlier settings left in
    // target.
    if (target.Width() != source.Width() || target.Height() != source.Height() ||
        target.PixelFormat() != formats::pf24bit) {
      target.SetSize(source.Width(), source.Height());
      target.SetPixelFormat(formats::pf24bit);
    }
    ApplyPixelFormula(source, noiseLayer_.get(), settings, target);
  }
  // Counted and reported even when target already held the right pixels and nothing was written.
  ++statistics_.Derivations;
  NotifyChange();
}

void TColorizerPipeline::SetPicBrightness(int value) {
  brightness_ = Clamp(value, -255, 255);
  ApplyEffects();
}

void TColorizerPipeline::SetPicContrast(int value) {
  // Only the lower end is limited, as for the saturation: -300 becomes -255, but 400 stays 400.
  contrast_ = std::max(value, -255);
  ApplyEffects();
}

void TColorizerPipeline::SetPicGrayScale(bool value) {
  grayScale_ = value;
  ApplyEffects();
}

void TColorizerPipeline::SetPicLightness(int value) {
  // Only the upper end is limited, as for the darkness; negative values are stored as given.
  lightness_ = std::min(value, 255);
  ApplyEffects();
}

void TColorizerPipeline::SetPicDarkness(int value) {
  darkness_ = std::min(value, 255);
  ApplyEffects();
}

void TColorizerPipeline::SetPicSaturation(int value) {
  saturation_ = std::max(value, -255);
  ApplyEffects();
}

void TColorizerPipeline::SetPicSplitlight(int value) {
  splitlight_ = Clamp(value, 0, 10);
  ApplyEffects();
}

void TColorizerPipeline::SetPicInvert(bool value) {
  invert_ = value;
  ApplyEffects();
}

void TColorizerPipeline::SetPicColorNoise(int value) { SetNoise(TNoiseKind::Color, value); }
void TColorizerPipeline::SetPicMonoNoise(int value) { SetNoise(TNoiseKind::Mono, value); }

void TColorizerPipeline::SetNoise(TNoiseKind kind, int value) {
  // Setting one kind clears the other, even with 0: mono noise 10 followed by colour noise 0
  // leaves no noise at all.
  colorNoise_ = kind == TNoiseKind::Color ? std::max(value, 0) : 0;
  monoNoise_ = kind == TNoiseKind::Mono ? std::max(value, 0) : 0;
  // Rebuilt for every new value, since ApplyEffects would accept the old layer by its size. With
  // no original the layer waits until ApplyEffects finds one.
  if ((colorNoise_ > 0 || monoNoise_ > 0) && pictureOriginal_.Graphic())
    BuildNoiseLayer();
  else
    noiseLayer_.reset();
  ApplyEffects();
}

void TColorizerPipeline::BuildNoiseLayer() {
  const TNoiseKind kind = colorNoise_ > 0 ? TNoiseKind::Color : TNoiseKind::Mono;
  const int amount = kind == TNoiseKind::Color ? colorNoise_ : monoNoise_;
  // Released first, so that two layers are never held at once and a failed build leaves none
  // behind instead of an outdated one.
  noiseLayer_.reset();
  noiseLayer_ = std::make_unique<TNoiseLayer>(pictureOriginal_.Width(), pictureOriginal_.Height(), kind, amount);
  ++statistics_.NoiseLayerBuilds;
}

void TColorizerPipeline::SetPicPosterize(int value) {
  posterize_ = std::max(value, 0);
  // Posterizing and solorizing exclude each other; setting either one, even to 0, clears the
  // other.
  solorize_ = 0;
  ApplyEffects();
}

void TColorizerPipeline::SetPicSolorize(int value) {
  solorize_ = Clamp(value, 0, 255);
  posterize_ = 0;
  ApplyEffects();
}

void TColorizerPipeline::SetPicEmboss(bool value) {
  // Like the other spatial setters, clears its rivals before storing its own value, so that
  // switching this effect off also ends any other spatial effect.
  ClearSpatialExcept(TSpatial::Emboss);
  emboss_ = value;
  SetSpatial(TSpatial::Emboss, value);
}

void TColorizerPipeline::SetPicMosaic(int value) {
  ClearSpatialExcept(TSpatial::Mosaic);
  mosaic_ = std::max(value, 0);
  // Limited to the longer side of the current original; with none loaded the value is kept as
  // given.
  if (pictureOriginal_.Graphic())
    mosaic_ = std::min(mosaic_, std::max(pictureOriginal_.Width(), pictureOriginal_.Height()));
  SetSpatial(TSpatial::Mosaic, mosaic_);
}

void TColorizerPipeline::SetPicSplitBlur(int value) {
  ClearSpatialExcept(TSpatial::SplitBlur);
  splitBlur_ = Clamp(value, 0, 255);
  SetSpatial(TSpatial::SplitBlur, splitBlur_);
}

void TColorizerPipeline::SetPicGaussianBlur(int value) {
  ClearSpatialExcept(TSpatial::GaussianBlur);
  gaussianBlur_ = Clamp(value, 0, 50);
  SetSpatial(TSpatial::GaussianBlur, gaussianBlur_);
}

void TColorizerPipeline::SetPicAntiAlias(int value) {
  ClearSpatialExcept(TSpatial::AntiAlias);
  antiAlias_ = Clamp(value, 0, 50);
  SetSpatial(TSpatial::AntiAlias, antiAlias_);
}

void TColorizerPipeline::SetPicTrace(int value) {
  ClearSpatialExcept(TSpatial::Trace);
  trace_ = Clamp(value, 0, 10);
  SetSpatial(TSpatial::Trace, trace_);
}

void TColorizerPipeline::SetPicTile(int value) {
  ClearSpatialExcept(TSpatial::Tile);
  tile_ = std::max(value, 0);
  // An original of 200 x 100 with 50 tiles would need tiles of 4 x 2. Both sides are raised to 10,
  // and the stored count becomes 200 / 10 = 20.
  if (tile_ > 0) {
    UpdateTileSize();
    // A picture too small for tiles of at least 10 pixels gets 10 x 10 tiles.
    if (pictureOriginal_.Graphic() && tileWidth_ == 10 && tileHeight_ == 10)
      tile_ = std::max(pictureOriginal_.Width(), pictureOriginal_.Height()) / 10;
  }
  SetSpatial(TSpatial::Tile, tile_);
}

void TColorizerPipeline::UpdateTileSize() {
  tileWidth_ = tileHeight_ = 10;
  if (!pictureOriginal_.Graphic() || tile_ <= 0) return;
  // Each side is divided by the same count, which keeps the proportions unless the minimum
  // applies: 640 x 480 with 4 gives tiles of 160 x 120.
  tileHeight_ = std::max(10, pictureOriginal_.Height() / tile_);
  tileWidth_ = std::max(10, pictureOriginal_.Width() / tile_);
}

void TColorizerPipeline::ClearSpatialExcept(TSpatial kind) {
  if (kind != TSpatial::Emboss) emboss_ = false;
  if (kind != TSpatial::Mosaic) mosaic_ = 0;
  if (kind != TSpatial::SplitBlur) splitBlur_ = 0;
  if (kind != TSpatial::GaussianBlur) gaussianBlur_ = 0;
  if (kind != TSpatial::AntiAlias) antiAlias_ = 0;
  if (kind != TSpatial::Trace) trace_ = 0;
  if (kind != TSpatial::Tile) tile_ = 0;
}

void TColorizerPipeline::SetSpatial(TSpatial kind, int storedValue) {
  // Built here even if the present cache has the right size, because ApplyEffects could not tell
  // that it was made with another value.
  if (storedValue > 0 && OriginalBitmap())
    BuildEffectCache(kind);
  else
    effectCache_.reset();
  ApplyEffects();
}

// The order of the tests does not matter, as ClearSpatialExcept leaves at most one of these
// settings on.
TColorizerPipeline::TSpatial TColorizerPipeline::ActiveSpatial() const {
  if (emboss_) return TSpatial::Emboss;
  if (mosaic_ > 0) return TSpatial::Mosaic;
  if (splitBlur_ > 0) return TSpatial::SplitBlur;
  if (gaussianBlur_ > 0) return TSpatial::GaussianBlur;
  if (antiAlias_ > 0) return TSpatial::AntiAlias;
  if (trace_ > 0) return TSpatial::Trace;
  if (tile_ > 0) return TSpatial::Tile;
  return TSpatial::None;
}

void TColorizerPipeline::BuildEffectCache(TSpatial kind) {
  // Built aside, so that a failing routine leaves no half-processed cache behind.
  effectCache_.reset();
  // ApplyEffects converts only for noise and the formula, so the spatial effects see to it
  // themselves.
  if (OriginalBitmap()->PixelFormat() != formats::pf24bit) ConvertOriginal();
  auto cache = std::make_unique<TBitmap>();
  cache->Assign(*pictureOriginal_.Graphic());
  EnsureTrueColor(*cache);
  switch (kind) {
    case TSpatial::Emboss: EmbossBitmap(*cache, TEmbossVariant::FullCoverage); break;
    case TSpatial::Mosaic: MosaicBitmap(*cache, mosaic_); break;
    case TSpatial::SplitBlur: SplitBlurBitmap(*cache, splitBlur_); break;
    case TSpatial::GaussianBlur: GaussianBlurBitmap(*cache, gaussianBlur_); break;
    case TSpatial::AntiAlias:
      // The value is a number of passes, each working on the result of the one before.
      for (int pass = 0; pass < antiAlias_; ++pass) AntiAliasRect(*cache, 0, 0, cache->Width(), cache->Height());
      break;
    case TSpatial::Trace: TraceBitmap(*cache, trace_); break;
    // Takes its pixels from the original and uses the cache as the surface to cover.
    case TSpatial::Tile: TileBitmap(*cache); break;
    case TSpatial::None: break;
  }
  effectCache_ = std::move(cache);
  ++statistics_.EffectCacheBuilds;
}

// Covers the picture with the whole original shrunk to the tile size, from the top-left corner;
// the tiles at the right and bottom edges are cut off.
void TColorizerPipeline::TileBitmap(TBitmap& target) const {
  TBitmap tile(tileWidth_, tileHeight_, formats::pf24bit);
  ResampleBilinear(*OriginalBitmap(), tile);
  // The extra column and row cover what the division leaves over: a width of 105 with tiles of 10
  // takes 11 columns.
  DrawTiles(tile, target, target.Width() / tileWidth_ + 1, target.Height() / tileHeight_ + 1);
}

}  // namespace kolbrix::view
