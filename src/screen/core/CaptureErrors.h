#pragma once

#include "formats/core/Exceptions.h"

namespace kolbrix::screen {

// The program runs where no desktop can be captured: no display answers, or the session is of
// a kind no backend serves. The message says why.
class ENoDesktopToCapture : public formats::Exception {
 public:
  using Exception::Exception;
};

}  // namespace kolbrix::screen
