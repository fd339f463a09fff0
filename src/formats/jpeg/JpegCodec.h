#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/core/ReadContext.h"
#include "formats/jpeg/JpegErrors.h"

namespace kolbrix::formats {

class TBitmap;
class TRowReader;
class TStream;

struct TJpegHeader {
  int Width = 0;
  int Height = 0;
  bool Grey = false;
  bool Progressive = false;
  int Orientation = 1;  // EXIF, 1 to 8
};

struct TJpegDecodeSettings {
  int ScaleShift = 0;  // the output is 1/2^ScaleShift of the image's size
  bool Smoothing = true;
  bool Grey = false;
  bool EightBit = false;  // quantise colours to 236
  bool BestSpeed = false;
  // Called after each scan of a progressive file has been shown; none decodes at once.
  std::function<void(int percentDone)> OnScanShown;
  // The largest pixel buffer the decoded bitmap may take, and the budget it shares, if any.
  TPixelBufferLimit PixelBufferLimit = kDefaultPixelBufferLimit;
};

struct TJpegEncodeSettings {
  int Quality = 90;
  bool Grey = false;
  bool Progressive = false;
};

TJpegHeader ReadJpegHeader(const uint8_t* data, size_t size);
// Decodes into bitmap: pf24bit; pf8bit with the quantised palette when the output is 8-bit; pf8bit
// with the 256 grey levels when the file or the output is grey. CMYK and YCCK files become colours
// (their inks stored inverted when an Adobe marker says so). The bitmap is only replaced when
// decoding succeeds. Returns true when the data end before the image: the part they hold is
// decoded, the rest is as the library fills it.
[[nodiscard]] bool DecodeJpeg(const uint8_t* data, size_t size, const TJpegDecodeSettings& settings, TBitmap& bitmap);
// Encodes a pf24bit bitmap, onto stream as the bytes come or into memory. A stream that fails
// raises its own error.
void EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings, TStream& stream);
std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings);
// Encodes the rows of rows as they are read, holding a strip of the picture: the bytes of
// EncodeJpeg for the bitmap the rows make, brought to pf24bit.
void EncodeJpegRows(TRowReader& rows, const TJpegEncodeSettings& settings, TStream& stream);

}  // namespace kolbrix::formats
