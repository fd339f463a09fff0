#pragma once

#include <vector>

#include "widgets/InfoWindow.h"

namespace kolbrix::widgets {
class TToolPicture;
}

namespace kolbrix::info {

// One section of the list: its heading, where it lies, and its lines, each a key and what the key
// does (an empty key and text make a blank line), written exactly as the window shows them.
struct TCommandSection {
  const char* Heading;
  QPoint At;
  QStringList Keys;
  QStringList Descriptions;
  int DescriptionWidth;
};

const std::vector<TCommandSection>& CommandSections();

// The list of the keyboard commands of the main window, in three sections.
class TCommandForm : public widgets::TInfoWindow {
 public:
  TCommandForm();

  static constexpr int kClientWidth = 572;
  static constexpr int kClientHeight = 396;

  widgets::TToolPicture* Image1 = nullptr;

 private:
  void AddSection(const TCommandSection& section);
};

}  // namespace kolbrix::info
