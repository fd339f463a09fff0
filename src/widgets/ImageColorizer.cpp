#include "widgets/ImageColorizer.h"

namespace kolbrix::widgets {

TImageColorizer::TImageColorizer(QWidget* parent) : TPictureView(parent) {
  pipeline_.OnChange = [this] { WorkingPictureChanged(); };
  // Undo loads a file straight into the working picture, past the pipeline.
  Follow(pipeline_.Picture());
}

}  // namespace kolbrix::widgets
