/*
 * Drives TPCDGraphic from memory; the pixel buffer limit keeps huge claimed sizes cheap.
 */
#include "FuzzTarget.h"
#include "formats/raster/PcdReader.h"

KOLBRIX_FUZZ_TARGET(Pcd) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TPCDGraphic>(data, size); }
