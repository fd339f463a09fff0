/*
 * Checks that TCUTGraphic either loads the input or raises a formats::Exception.
 */
#include "FuzzTarget.h"
#include "formats/raster/CutReader.h"

KOLBRIX_FUZZ_TARGET(Cut) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TCUTGraphic>(data, size); }
