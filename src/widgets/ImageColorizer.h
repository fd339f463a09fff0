#pragma once

#include "formats/core/Picture.h"
#include "view/ColorizerPipeline.h"
#include "widgets/PictureView.h"

namespace kolbrix::widgets {

// The image view of the main window: shows the working picture that its colorizer pipeline
// derives from the unaltered picture with the active effects.
class TImageColorizer : public TPictureView {
 public:
  explicit TImageColorizer(QWidget* parent = nullptr);

  // The unaltered picture; a change of it re-derives the working picture.
  formats::TPicture& PictureOriginal() { return pipeline_.PictureOriginal(); }
  void SetPictureOriginal(const formats::TPicture& picture) { pipeline_.PictureOriginal().Assign(picture); }
  // The working picture: shown, saved, copied and printed.
  formats::TPicture& Picture() { return pipeline_.Picture(); }
  view::TColorizerPipeline& Pipeline() { return pipeline_; }

  bool PicGrayScale() const { return pipeline_.PicGrayScale(); }
  void SetPicGrayScale(bool value) { pipeline_.SetPicGrayScale(value); }
  bool PicInvert() const { return pipeline_.PicInvert(); }
  void SetPicInvert(bool value) { pipeline_.SetPicInvert(value); }

 protected:
  formats::TPicture& ShownPicture() override { return pipeline_.Picture(); }

 private:
  view::TColorizerPipeline pipeline_;
};

}  // namespace kolbrix::widgets
