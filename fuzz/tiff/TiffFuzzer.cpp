/*
 * Hands the input to TTIFFGraphic with SmallPictures as its context, which bounds the pixel
 * buffer.
 */
#include "FuzzTarget.h"
#include "formats/tiff/TiffReader.h"

KOLBRIX_FUZZ_TARGET(Tiff) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TTIFFGraphic>(data, size); }
