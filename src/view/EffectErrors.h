#pragma once

#include "formats/core/Exceptions.h"

namespace kolbrix::view {

// The floating-point failures of the effects, with the desktop's own texts.
class EZeroDivide : public formats::Exception {
 public:
  EZeroDivide() : Exception("Division de virgule flottante par zéro") {}
};

class EInvalidOp : public formats::Exception {
 public:
  EInvalidOp() : Exception("Opération en virgule flottante incorrecte") {}
};

}  // namespace kolbrix::view
