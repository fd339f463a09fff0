#include "formats/jpeg/JpegFacts.h"

#include <cstring>
#include <vector>

#include "formats/codecs/ExifOrientation.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

constexpr char kInvalidJpeg[] = "Fichier JPEG incorrect : pas d'en-tête d'image";

[[noreturn]] void Invalid() { throw EInvalidGraphic(kInvalidJpeg); }

uint8_t NextByte(TStream& stream) {
  uint8_t byte = 0;
  if (stream.Read(&byte, 1) != 1) Invalid();
  return byte;
}

uint16_t Next16(TStream& stream) {
  const uint8_t high = NextByte(stream);
  return static_cast<uint16_t>(high << 8 | NextByte(stream));
}

// The marker's code, after any fill bytes.
uint8_t NextMarker(TStream& stream) {
  if (NextByte(stream) != 0xFF) Invalid();
  uint8_t code = 0xFF;
  while (code == 0xFF) code = NextByte(stream);
  return code;
}

// The start-of-frame markers of every coding: C0 to CF but for DHT (C4), JPG (C8) and DAC (CC).
bool StartsFrame(uint8_t code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC; }

// Markers without a length.
bool StandsAlone(uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

bool Starts(const std::vector<uint8_t>& data, const char* signature, size_t length) {
  return data.size() >= length && std::memcmp(data.data(), signature, length) == 0;
}

// Notes what an application segment before the frame tells: the EXIF orientation (APP1) or an
// ICC profile (APP2). Both come before the frame in the files cameras and editors write.
void ReadApplicationSegment(uint8_t code, const std::vector<uint8_t>& data, TImageFacts& facts) {
  if (code == 0xE1 && Starts(data, "Exif\0\0", 6) && !facts.Orientation)
    facts.Orientation = ExifOrientation(data.data(), data.size());
  if (code == 0xE2 && Starts(data, "ICC_PROFILE\0", 12)) facts.Profile = true;
}

}  // namespace

TImageFacts ReadJpegFacts(TStream& stream) {
  if (NextMarker(stream) != 0xD8) Invalid();
  TImageFacts facts;
  for (;;) {
    const uint8_t code = NextMarker(stream);
    if (code == 0xD9 || code == 0xDA) Invalid();  // the end or the scan before any frame
    if (StandsAlone(code)) continue;
    const int length = Next16(stream);
    if (length < 2) Invalid();
    if (StartsFrame(code)) {
      if (length < 8) Invalid();
      const int precision = NextByte(stream);
      const int height = Next16(stream);
      const int width = Next16(stream);
      const int components = NextByte(stream);
      CheckFactsSize(width, height);
      if (components < 1 || components > 4) Invalid();
      facts.Width = width;
      facts.Height = height;
      facts.BitsPerPixel = precision * components;
      facts.Orientation = facts.Orientation.value_or(1);
      facts.Profile = facts.Profile.value_or(false);
      return facts;
    }
    if (length - 2 > stream.Remaining()) Invalid();
    if (code == 0xE1 || code == 0xE2) {
      std::vector<uint8_t> data(static_cast<size_t>(length - 2));
      if (stream.Read(data.data(), static_cast<int64_t>(data.size())) != static_cast<int64_t>(data.size())) Invalid();
      ReadApplicationSegment(code, data, facts);
    } else {
      stream.Seek(length - 2, soCurrent);
    }
  }
}

}  // namespace kolbrix::formats
