/*
 * Loads the input into TTargaGraphic; the codec's reading side is exercised, not its writing.
 */
#include "FuzzTarget.h"
#include "formats/targa/TargaCodec.h"

KOLBRIX_FUZZ_TARGET(Targa) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TTargaGraphic>(data, size); }
