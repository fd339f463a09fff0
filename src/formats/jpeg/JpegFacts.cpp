#include "formats/jpeg/JpegFacts.h"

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

}  // namespace

TImageFacts ReadJpegFacts(TStream& stream) {
  if (NextMarker(stream) != 0xD8) Invalid();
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
      return {.Width = width, .Height = height, .BitsPerPixel = precision * components};
    }
    if (length - 2 > stream.Remaining()) Invalid();
    stream.Seek(length - 2, soCurrent);
  }
}

}  // namespace kolbrix::formats
