/*
 * Builds the version texts of the program and its picture libraries. zlib and libwebp are asked at
 * run time, while the libjpeg and libdeflate versions are constants from the headers the program
 * was compiled with.
 */
#include "formats/LibraryVersions.h"

#include <libdeflate.h>
#include <webp/decode.h>
#include <zlib.h>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

namespace kolbrix::formats {

namespace {

// A version packed in three bytes, as libwebp gives it.
std::string Packed(int version) {
  // One byte for each part, highest first: 0x010302 gives "1.3.2".
  return std::to_string((version >> 16) & 0xff) + "." + std::to_string((version >> 8) & 0xff) + "." +
         std::to_string(version & 0xff);
}

std::string JpegVersion() {
  // The interface version holds one decimal digit after the major number: 62 gives "6.2".
  const std::string interface =
      "libjpeg " + std::to_string(JPEG_LIB_VERSION / 10) + "." + std::to_string(JPEG_LIB_VERSION % 10);
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  // Three decimal digits for each lower part: 2001005 gives "2.1.5".
  const int turbo = LIBJPEG_TURBO_VERSION_NUMBER;
  return "libjpeg-turbo " + std::to_string(turbo / 1000000) + "." + std::to_string(turbo / 1000 % 1000) + "." +
         std::to_string(turbo % 1000) + " (" + interface + " interface)";
#else
  return interface;
#endif
}

}  // namespace

std::string ProgramVersion() { return KOLBRIX_VERSION; }

std::string LibraryVersions() {
  return "zlib " + std::string(zlibVersion()) + "\n" + JpegVersion() + "\nlibdeflate " LIBDEFLATE_VERSION_STRING +
         "\nlibwebp " + Packed(WebPGetDecoderVersion()) + "\n";
}

}  // namespace kolbrix::formats
