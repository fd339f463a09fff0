#pragma once

#include <array>
#include <cstdint>

namespace kolbrix::formats {

class TStream;

// The 128-byte ZSoft PCX header, little-endian.
struct TPCXHeader {
  static constexpr int kSize = 128;
  uint8_t Manufacturer = 10;
  uint8_t Version = 5;
  uint8_t Encoding = 1;
  uint8_t BitsPerPixel = 8;
  uint16_t XMin = 0;
  uint16_t YMin = 0;
  uint16_t XMax = 0;
  uint16_t YMax = 0;
  uint16_t HorizontalResolution = 72;
  uint16_t VerticalResolution = 72;
  std::array<uint8_t, 48> Palette16{};
  uint8_t Planes = 3;
  uint16_t BytesPerLine = 0;
  uint16_t PaletteType = 1;

  int Width() const { return XMax - XMin + 1; }
  int Height() const { return YMax - YMin + 1; }
  int RowLength() const { return Planes * BytesPerLine; }

  static TPCXHeader Read(TStream& stream);
  void Write(TStream& stream) const;
};

// The marker byte before the 768-byte palette that ends a 256-colour file.
constexpr uint8_t kPCXPaletteMarker = 12;
constexpr int kPCXPaletteBlockSize = 769;

}  // namespace kolbrix::formats
