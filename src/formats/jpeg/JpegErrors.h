#pragma once

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

// An error of the JPEG library, raised as "Erreur JPEG #<library error number>".
class EJPEG : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

}  // namespace kolbrix::formats
