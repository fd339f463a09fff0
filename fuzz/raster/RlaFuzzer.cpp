/*
 * Reads the input with TRLAGraphic; the target returns 0 whether it loads or is refused.
 */
#include "FuzzTarget.h"
#include "formats/raster/RlaReader.h"

KOLBRIX_FUZZ_TARGET(Rla) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TRLAGraphic>(data, size); }
