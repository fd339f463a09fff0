#include "FuzzTarget.h"
#include "formats/png/PngCodec.h"

KOLBRIX_FUZZ_TARGET(Png) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TPNGObject>(data, size); }
