/*
 * Passes the input to TAutodeskGraphic with the shared read context; the loaded picture is then
 * dropped.
 */
#include "FuzzTarget.h"
#include "formats/raster/AutodeskReader.h"

KOLBRIX_FUZZ_TARGET(Autodesk) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TAutodeskGraphic>(data, size); }
