/*
 * Fills the table of libtiff functions from the header's macro list, which also declares the
 * table's members.
 */
#include "formats/tiff/TiffLibrary.h"

namespace kolbrix::formats {

namespace {

TTiffLibrary BindTiff() {
  TTiffLibrary table;
  const TLoadableModule module("TIFF", KOLBRIX_LIBTIFF);
  KOLBRIX_LIBTIFF_FUNCTIONS(KOLBRIX_BIND_FUNCTION)
  return table;
}

}  // namespace

const TTiffLibrary& Tiff() { return LoadedOnce<TTiffLibrary, BindTiff>(); }

}  // namespace kolbrix::formats
