/*
 * Puts the unaltered input through TSGIGraphic, with no byte set aside to choose settings.
 */
#include "FuzzTarget.h"
#include "formats/raster/SgiReader.h"

KOLBRIX_FUZZ_TARGET(Sgi) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TSGIGraphic>(data, size); }
