#pragma once

#include "formats/core/ReadContext.h"
#include "formats/core/WriteContext.h"

namespace kolbrix::platform {

// How the program's windows read files: with the default limits (the pixel-buffer limit as
// KOLBRIX_MAX_PIXELS gives it, "2G" or "512M", when set), beeping through the desktop when
// a 256-colour PCX file has no palette to show.
const formats::TReadContext& WindowReadContext();
// How the program's windows write files: a Targa save that must change the picture's depth asks
// first, in the standard warning dialog (OK saves, Annuler does not).
const formats::TWriteContext& WindowWriteContext();

}  // namespace kolbrix::platform
