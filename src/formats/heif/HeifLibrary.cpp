/*
 * Binds each libheif function listed in the header's macro into one table that later calls share.
 */
#include "formats/heif/HeifLibrary.h"

namespace kolbrix::formats {

namespace {

THeifLibrary BindHeif() {
  THeifLibrary table;
  const TLoadableModule module("HEIF", KOLBRIX_LIBHEIF);
  KOLBRIX_LIBHEIF_FUNCTIONS(KOLBRIX_BIND_FUNCTION)
  return table;
}

}  // namespace

const THeifLibrary& Heif() { return LoadedOnce<THeifLibrary, BindHeif>(); }

}  // namespace kolbrix::formats
