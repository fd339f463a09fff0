/*
 * Gives the bytes to a fresh TJXLGraphic on each run, so no reader state carries over.
 */
#include "FuzzTarget.h"
#include "formats/jxl/JxlGraphic.h"

KOLBRIX_FUZZ_TARGET(Jxl) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TJXLGraphic>(data, size); }
