/*
 * Decodes the bytes with TPCXGraphic, the reader, where the clipboard target uses TPCXImage.
 */
#include "FuzzTarget.h"
#include "formats/pcx/PcxReader.h"

KOLBRIX_FUZZ_TARGET(Pcx) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TPCXGraphic>(data, size); }
