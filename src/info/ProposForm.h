#pragma once

#include "widgets/InfoWindow.h"

namespace kolbrix::widgets {
class TAsUrlLabel;
class TTextFader;
}  // namespace kolbrix::widgets

namespace kolbrix::info {

// The About box: the program's logo, who makes it, what it can do in a line that changes, and
// where to read and write about it.
class TProposForm : public widgets::TInfoWindow {
 public:
  TProposForm();

  static constexpr int kClientWidth = 401;
  static constexpr int kClientHeight = 235;

  widgets::TTextFader* TextFader1 = nullptr;
  widgets::TAsUrlLabel* SiteLink = nullptr;
  widgets::TAsUrlLabel* MailLink = nullptr;

 private:
  void CreateLinks();
};

}  // namespace kolbrix::info
