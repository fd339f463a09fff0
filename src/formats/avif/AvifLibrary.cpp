/*
 * Binds libavif's functions from a loadable module into a table, which Avif() hands to the AVIF
 * code.
 */
#include "formats/avif/AvifLibrary.h"

namespace kolbrix::formats {

namespace {

TAvifLibrary BindAvif() {
  TAvifLibrary table;
  const TLoadableModule module("AVIF", KOLBRIX_LIBAVIF);
  KOLBRIX_LIBAVIF_FUNCTIONS(KOLBRIX_BIND_FUNCTION)
  return table;
}

}  // namespace

const TAvifLibrary& Avif() { return LoadedOnce<TAvifLibrary, BindAvif>(); }

}  // namespace kolbrix::formats
