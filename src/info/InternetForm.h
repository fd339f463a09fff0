#pragma once

#include <vector>

#include "widgets/InfoWindow.h"

class QScrollArea;

namespace kolbrix::widgets {
class TAsUrlLabel;
class TToolPicture;
}  // namespace kolbrix::widgets

namespace kolbrix::info {

// Links to the descriptions of the image formats the program reads, beside a column of sample
// pictures.
class TInternetForm : public widgets::TInfoWindow {
 public:
  TInternetForm();

  static constexpr int kClientWidth = 572;
  static constexpr int kClientHeight = 396;

  widgets::TToolPicture* Image1 = nullptr;
  std::vector<widgets::TAsUrlLabel*> Links;
  QScrollArea* ScrollBox1 = nullptr;

 private:
  void CreateLinks();
  void CreateSamples();
};

}  // namespace kolbrix::info
