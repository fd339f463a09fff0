/*
 * Runs THEIFGraphic over the raw input; only an escape other than formats::Exception, or a crash,
 * fails.
 */
#include "FuzzTarget.h"
#include "formats/heif/HeifGraphic.h"

KOLBRIX_FUZZ_TARGET(Heif) { return kolbrix::fuzz::ReadWith<kolbrix::formats::THEIFGraphic>(data, size); }
