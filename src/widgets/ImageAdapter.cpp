/*
 * Ties a picture view to its own picture, with centring and proportional layout on.
 */
#include "widgets/ImageAdapter.h"

namespace kolbrix::widgets {

TImageAdapter::TImageAdapter(QWidget* parent) : TPictureView(parent) {
  Follow(picture_);
  SetCenter(true);
  SetProportional(true);
}

}  // namespace kolbrix::widgets
