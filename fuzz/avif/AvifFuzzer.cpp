/*
 * Loads the input through TAVIFGraphic under the small-picture limit; a formats::Exception is a
 * normal outcome.
 */
#include "FuzzTarget.h"
#include "formats/avif/AvifGraphic.h"

KOLBRIX_FUZZ_TARGET(Avif) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TAVIFGraphic>(data, size); }
