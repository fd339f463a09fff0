#include "formats/raster/PcdReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

constexpr int64_t kSignatureOffset = 2048;
constexpr int64_t kOrientationOffset = 194635;
constexpr int64_t kBaseImageOffset = 196608;
constexpr int kBaseWidth = 768;
constexpr int kBaseHeight = 512;
constexpr int kChromaWidth = kBaseWidth / 2;
// Two luma rows, then one row of each chroma channel at half resolution.
constexpr int kPairSize = 2 * kBaseWidth + 2 * kChromaWidth;
constexpr char kSignature[] = "PCD_IPI";

uint8_t Channel(double value) { return static_cast<uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0)); }

struct TChromaRows {
  // Each row extended by its last value, so that column j + 1 always exists.
  std::array<int, kChromaWidth + 1> C1, C2;
};

TChromaRows ChromaOf(const uint8_t* pair) {
  TChromaRows rows;
  for (int j = 0; j < kChromaWidth; ++j) {
    rows.C1[j] = pair[2 * kBaseWidth + j];
    rows.C2[j] = pair[2 * kBaseWidth + kChromaWidth + j];
  }
  rows.C1[kChromaWidth] = rows.C1[kChromaWidth - 1];
  rows.C2[kChromaWidth] = rows.C2[kChromaWidth - 1];
  return rows;
}

// Chroma at full resolution: averaged with the right neighbour on odd columns and with the next
// pair's chroma on the second row.
int Interpolated(const std::array<int, kChromaWidth + 1>& row, const std::array<int, kChromaWidth + 1>& next, int x,
                 bool secondRow) {
  const int j = x / 2;
  if (x % 2 == 0) return secondRow ? (row[j] + next[j]) / 2 : row[j];
  return secondRow ? (row[j] + row[j + 1] + next[j] + next[j + 1]) / 4 : (row[j] + row[j + 1]) / 2;
}

void StoreColor(uint8_t* pixel, int luma, int c1, int c2) {
  const double y = 1.3584 * luma;
  pixel[0] = Channel(y + 2.2179 * (c1 - 156));
  pixel[1] = Channel(y - 0.9271435 * (c2 - 137) - 0.4302726 * (c1 - 156));
  pixel[2] = Channel(y + 1.8215 * (c2 - 137));
}

// The orientation byte's two low bits, from an image pack that holds a whole Base image.
int ReadOrientation(TStream& stream, int64_t start) {
  char signature[sizeof kSignature - 1] = {};
  stream.SetPosition(start + kSignatureOffset);
  if (stream.Read(signature, sizeof signature) != sizeof signature ||
      std::memcmp(signature, kSignature, sizeof signature) != 0)
    throw Exception("PCD: wrong image format.");
  stream.SetPosition(start + kOrientationOffset);
  return stream.ReadByte() & 3;
}

// Orientation 1 turns the picture a quarter to the left and 3 mirrors it on its diagonal; 2, whose
// rows run as wide as those of 0, is placed as 0 is.
bool IsUpright(int orientation) { return orientation == 0 || orientation == 2; }

}  // namespace

const TGraphicClass& TPCDGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<TPCDGraphic>("TPCDGraphic", TBitmap::ClassInfo());
  return info;
}

void TPCDGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  const int64_t start = stream.Position();
  const int orientation = ReadOrientation(stream, start);
  std::vector<uint8_t> base(static_cast<size_t>(kPairSize) * kBaseHeight / 2);
  stream.SetPosition(start + kBaseImageOffset);
  stream.ReadBuffer(base.data(), static_cast<int64_t>(base.size()));

  const bool upright = IsUpright(orientation);
  SetPixelFormat(pf24bit);
  if (upright)
    SetSize(kBaseWidth, kBaseHeight);
  else
    SetSize(kBaseHeight, kBaseWidth);
  auto place = [&](int x, int y) -> uint8_t* {
    if (upright) return ScanLine(y) + 3 * x;
    if (orientation == 1) return ScanLine(kBaseWidth - 1 - x) + 3 * y;
    return ScanLine(x) + 3 * y;
  };
  for (int pairIndex = 0; pairIndex < kBaseHeight / 2; ++pairIndex) {
    const uint8_t* pair = &base[static_cast<size_t>(pairIndex) * kPairSize];
    const TChromaRows chroma = ChromaOf(pair);
    const TChromaRows next = ChromaOf(pairIndex + 1 < kBaseHeight / 2 ? pair + kPairSize : pair);
    for (int secondRow = 0; secondRow < 2; ++secondRow) {
      const uint8_t* luma = pair + secondRow * kBaseWidth;
      const int y = 2 * pairIndex + secondRow;
      for (int x = 0; x < kBaseWidth; ++x)
        StoreColor(place(x, y), luma[x], Interpolated(chroma.C1, next.C1, x, secondRow),
                   Interpolated(chroma.C2, next.C2, x, secondRow));
    }
  }
  Changed();
}

TImageFacts ReadPcdFacts(TStream& stream) {
  const int64_t start = stream.Position();
  const bool upright = IsUpright(ReadOrientation(stream, start));
  if (stream.Size() - start < kBaseImageOffset + int64_t{kPairSize} * kBaseHeight / 2) throw EReadError();
  return {
      .Width = upright ? kBaseWidth : kBaseHeight, .Height = upright ? kBaseHeight : kBaseWidth, .BitsPerPixel = 24};
}

}  // namespace kolbrix::formats
