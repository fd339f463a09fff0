#pragma once

#include "widgets/InfoWindow.h"

namespace kolbrix::widgets {
class TToolPicture;
}

namespace kolbrix::info {

// The list of the keyboard commands of the main window, in three sections.
class TCommandForm : public widgets::TInfoWindow {
 public:
  TCommandForm();

  static constexpr int kClientWidth = 572;
  static constexpr int kClientHeight = 396;

  widgets::TToolPicture* Image1 = nullptr;

 private:
  void AddSection(const char* heading, QPoint at, const QStringList& keys, const QStringList& descriptions,
                  int descriptionWidth);
};

}  // namespace kolbrix::info
