#pragma once

#include <string>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

// The errors of the PNG unit. They derive from the general error class, not from EInvalidGraphic,
// so that the open command reports them.
class EPNGInvalidFileHeader : public Exception {
 public:
  EPNGInvalidFileHeader();
};
class EPngUnexpectedEnd : public Exception {
 public:
  EPngUnexpectedEnd();
};
class EPNGIHDRNotFirst : public Exception {
 public:
  EPNGIHDRNotFirst();
};
class EPNGUnknownCriticalChunk : public Exception {
 public:
  EPNGUnknownCriticalChunk();
};
class EPngInvalidCRC : public Exception {
 public:
  EPngInvalidCRC();
};
class EPngInvalidIHDR : public Exception {
 public:
  EPngInvalidIHDR();
};
class EPNGSizeExceeds : public Exception {
 public:
  EPNGSizeExceeds();
};
class EPNGUnknownCompression : public Exception {
 public:
  EPNGUnknownCompression();
};
class EPNGUnknownInterlace : public Exception {
 public:
  EPNGUnknownInterlace();
};
class EPNGInvalidPalette : public Exception {
 public:
  EPNGInvalidPalette();
};
class EPNGMissingMultipleIDAT : public Exception {
 public:
  EPNGMissingMultipleIDAT();
};
class EPNGNoImageData : public Exception {
 public:
  EPNGNoImageData();
};
class EPNGHeaderNotPresent : public Exception {
 public:
  EPNGHeaderNotPresent();
};
class EPNGInvalidNewSize : public Exception {
 public:
  EPNGInvalidNewSize();
};
class EPNGOutMemory : public Exception {
 public:
  EPNGOutMemory();
};
// Compressed data that expand far beyond what the image needs: refused before they fill memory.
class EPNGDecompressionBomb : public Exception {
 public:
  EPNGDecompressionBomb();
};
class EPNGZLIBError : public Exception {
 public:
  // zlibCode is a zlib return code; the message ends with its description.
  explicit EPNGZLIBError(int zlibCode);
  static std::string CodeText(int zlibCode);
};
class EPngError : public Exception {
 public:
  using Exception::Exception;
};
extern const char* const kPngIncompatibleChunks;
extern const char* const kPngNoSuchPaletteEntry;

}  // namespace kolbrix::formats
