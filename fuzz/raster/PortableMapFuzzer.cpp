/*
 * Loads the input with TPPMGraphic; even an empty input reaches the reader.
 */
#include "FuzzTarget.h"
#include "formats/raster/PortableMapReader.h"

KOLBRIX_FUZZ_TARGET(PortableMap) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TPPMGraphic>(data, size); }
