/*
 * Takes a PNG file in memory apart into raw chunks and joins chunks into a file again, so that
 * tests can look at a chunk or put in one of their own. Parsing drops each CRC and building
 * computes it anew, so a wrong CRC has to be written into the finished bytes. Deflate and
 * ImageData do the same for the pixel rows, which keep their filter bytes. The loading, saving and
 * drawing helpers go through the codec itself.
 */
#pragma once

// Helpers of the PNG tests: taking files apart into chunks and putting them together again.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Streams.h"
#include "formats/png/PngCodec.h"
#include "support/TestSupport.h"

namespace kolbrix::test {

struct TRawChunk {
  std::string Name;
  std::vector<uint8_t> Data;
};

inline const std::vector<uint8_t>& PngSignature() {
  static const std::vector<uint8_t> signature = {137, 80, 78, 71, 13, 10, 26, 10};
  return signature;
}

inline uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The chunks of a well-formed file.
inline std::vector<TRawChunk> ParseChunks(const std::vector<uint8_t>& file) {
  std::vector<TRawChunk> chunks;
  // The first chunk follows the 8 signature bytes. The 12 bytes beside the data are length, name
  // and CRC, so an IHDR with 13 bytes of data moves the position from 8 to 33, where the next
  // length stands.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian32(&file[at]);
    TRawChunk chunk{std::string(file.begin() + at + 4, file.begin() + at + 8), {}};
    chunk.Data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

inline uint32_t ChunkCrc(const TRawChunk& chunk) {
  // The CRC covers the name and the data but not the length. Four bytes of the name are read
  // whatever its size, so it must have that many.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.Name.data()), 4);
  // zlib's crc32 returns its initial value for a null buffer, and an empty vector may give one.
  // Without this test a chunk such as IEND could lose the CRC of its name.
  if (!chunk.Data.empty()) crc = crc32(crc, chunk.Data.data(), static_cast<uInt>(chunk.Data.size()));
  return static_cast<uint32_t>(crc);
}

inline void AppendChunk(std::vector<uint8_t>& out, const TRawChunk& chunk) {
  AppendBigEndian32(out, static_cast<uint32_t>(chunk.Data.size()));
  out.insert(out.end(), chunk.Name.begin(), chunk.Name.end());
  out.insert(out.end(), chunk.Data.begin(), chunk.Data.end());
  AppendBigEndian32(out, ChunkCrc(chunk));
}

// A file of these chunks, each with its correct CRC.
inline std::vector<uint8_t> BuildPng(const std::vector<TRawChunk>& chunks) {
  std::vector<uint8_t> file = PngSignature();
  for (const TRawChunk& chunk : chunks) AppendChunk(file, chunk);
  return file;
}

inline std::vector<uint8_t> IhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                                     uint8_t interlace = 0) {
  std::vector<uint8_t> data;
  AppendBigEndian32(data, width);
  AppendBigEndian32(data, height);
  data.insert(data.end(), {depth, colorType, 0, 0, interlace});
  return data;
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int level = 9) {
  // The size goes in as the room there is, the worst case for this much input, and comes back as
  // the length written.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

// The inflated concatenation of the IDAT chunks.
inline std::vector<uint8_t> ImageData(const std::vector<TRawChunk>& chunks, size_t expectedSize) {
  std::vector<uint8_t> compressed;
  for (const TRawChunk& chunk : chunks)
    if (chunk.Name == "IDAT") compressed.insert(compressed.end(), chunk.Data.begin(), chunk.Data.end());
  std::vector<uint8_t> out(expectedSize);
  uLongf size = static_cast<uLongf>(out.size());
  // The expected size is an upper limit: longer data make uncompress fail and give an empty
  // vector, shorter data give a shorter one. Callers should therefore check the size before they
  // index rows.
  if (uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

inline std::unique_ptr<formats::TPNGObject> LoadPng(
    const std::vector<uint8_t>& bytes, const formats::TReadContext& context = formats::DefaultReadContext()) {
  auto png = std::make_unique<formats::TPNGObject>();
  formats::TMemoryStream stream(bytes);
  png->LoadFromStream(stream, context);
  return png;
}

inline std::vector<uint8_t> SavePng(const formats::TPNGObject& png) {
  formats::TMemoryStream stream;
  png.SaveToStream(stream);
  return stream.Bytes();
}

// What the image looks like drawn over a background colour.
inline TRgbImage DrawnOver(const formats::TGraphic& graphic, formats::TColor background) {
  formats::TBitmap canvas(graphic.Width(), graphic.Height(), formats::pf24bit);
  canvas.Fill(background);
  graphic.Draw(canvas.Canvas(), formats::Rect(0, 0, graphic.Width(), graphic.Height()));
  return ToRgb(canvas);
}

}  // namespace kolbrix::test
