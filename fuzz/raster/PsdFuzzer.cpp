/*
 * Tries the input as a TPSDGraphic; loading alone is exercised, with no drawing or saving.
 */
#include "FuzzTarget.h"
#include "formats/raster/PsdReader.h"

KOLBRIX_FUZZ_TARGET(Psd) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TPSDGraphic>(data, size); }
