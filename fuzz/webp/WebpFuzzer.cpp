/*
 * Feeds the fuzzer's bytes to the TWebPGraphic reader through ReadWith.
 */
#include "FuzzTarget.h"
#include "formats/webp/WebpGraphic.h"

KOLBRIX_FUZZ_TARGET(Webp) { return kolbrix::fuzz::ReadWith<kolbrix::formats::TWebPGraphic>(data, size); }
