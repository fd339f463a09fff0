#pragma once

#include "formats/core/Picture.h"
#include "widgets/PictureView.h"

namespace kolbrix::widgets {

// A picture view without effects: it shows its own picture with the layout rules of the main
// window's image view. A new one is centred and proportional.
class TImageAdapter : public TPictureView {
 public:
  explicit TImageAdapter(QWidget* parent = nullptr);

  formats::TPicture& Picture() { return picture_; }
  // Copies the given picture.
  void SetPicture(const formats::TPicture& picture) { picture_.Assign(picture); }

 protected:
  formats::TPicture& ShownPicture() override { return picture_; }

 private:
  formats::TPicture picture_;
};

}  // namespace kolbrix::widgets
