/*
 * Fills one table with the functions of two modules, the decoder and its thread runner, and hands
 * out that same table through Jxl().
 */
#include "formats/jxl/JxlLibrary.h"

namespace kolbrix::formats {

namespace {

TJxlLibrary BindJxl() {
  TJxlLibrary table;
  {
    const TLoadableModule module("JPEG XL", KOLBRIX_LIBJXL);
    KOLBRIX_LIBJXL_FUNCTIONS(KOLBRIX_BIND_FUNCTION)
  }
  {
    const TLoadableModule module("JPEG XL", KOLBRIX_LIBJXL_THREADS);
    KOLBRIX_LIBJXL_THREADS_FUNCTIONS(KOLBRIX_BIND_FUNCTION)
  }
  return table;
}

}  // namespace

const TJxlLibrary& Jxl() { return LoadedOnce<TJxlLibrary, BindJxl>(); }

}  // namespace kolbrix::formats
