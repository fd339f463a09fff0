#pragma once

// Shared checks of the SGI, RLA, portable map, CUT and Autodesk reader tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "support/TestSupport.h"

namespace kolbrix::test {

// The pictures the oracle tools start from: ImageMagick's rose in colour and grey, a 16-bit
// colour gradient whose samples have varied low bytes, and small cuts of them for prefix tests.
inline const std::string& SourcePictures() {
  static const std::string folder = [] {
    const std::string dir = TempPath("sources");
    Run("mkdir -p " + dir + " && cd " + dir +
        " && /usr/bin/convert rose: rose.ppm && /usr/bin/convert rose: -colorspace gray rose.pgm" +
        " && /usr/bin/convert -size 40x24 gradient:'#0a1bff-#f09f01' -depth 16 deep.ppm" +
        " && /usr/bin/convert deep.ppm -colorspace gray -depth 16 deep.pgm" +
        " && /usr/bin/convert rose: -crop 12x8+30+20 +repage small.ppm && ppmtopgm small.ppm > small.pgm" +
        " && /usr/bin/convert deep.pgm -crop 12x8+10+5 +repage -depth 16 small16.pgm");
    return dir;
  }();
  return folder;
}

// The file a shell command run among the source pictures writes on its standard output.
inline std::string MadeFromSources(const std::string& name, const std::string& command) {
  const std::string file = SourcePictures() + "/" + name;
  EXPECT_EQ(Run("cd " + SourcePictures() + " && (" + command + ") > " + name + " 2>/dev/null"), 0) << command;
  return file;
}

// A file made by a tool and the decode it must match.
struct TOracleCase {
  const char* Name;
  const char* Command;
  TRgbImage (*Oracle)(const std::string&);
};

inline void PrintTo(const TOracleCase& c, std::ostream* out) { *out << c.Name; }
inline std::string OracleCaseName(const testing::TestParamInfo<TOracleCase>& info) { return info.param.Name; }

// Opens a file the way the program does, through the extension registry.
inline TRgbImage OpenThroughRegistry(const std::string& fileName, std::string* className = nullptr) {
  formats::RegisterFileFormats();
  formats::TPicture picture;
  picture.LoadFromFile(fileName);
  if (className) *className = std::string(picture.Graphic()->ClassName());
  return ToRgb(dynamic_cast<const formats::TBitmap&>(*picture.Graphic()));
}

// ImageMagick's decode, in the shape of the other oracles.
inline TRgbImage DecodedByImageMagick(const std::string& fileName) { return DecodeWithImageMagick(fileName); }

// What kolbrix-convert makes of a file, as ImageMagick reads the BMP it writes.
inline TRgbImage ConvertedToBmp(const std::string& fileName) {
  const std::string bmp = fileName + ".converted.bmp";
  if (Run(std::string(KOLBRIX_CONVERT) + " '" + fileName + "' '" + bmp + "'") != 0) return {};
  return DecodeWithImageMagick(bmp);
}

template <typename TReader>
void Load(TReader& reader, const std::vector<uint8_t>& bytes,
          const formats::TReadContext& context = formats::DefaultReadContext()) {
  formats::TMemoryStream stream(bytes);
  reader.LoadFromStream(stream, context);
}

template <typename TReader>
TRgbImage Decode(const std::vector<uint8_t>& bytes) {
  TReader reader;
  Load(reader, bytes);
  return ToRgb(reader);
}

// Keeps bitmaps small, so that a reader which trusted a declared size instead of the file fails
// with the bitmap's own message rather than allocating.
inline const formats::TReadContext kLowPixelBufferLimit{.PixelBufferLimit = 1 << 20};

inline bool IsBitmapLimitMessage(const std::string& message) { return message.rfind("Image trop grande", 0) == 0; }

// The message a load fails with, empty when it succeeds.
template <typename TReader>
std::string LoadError(const std::vector<uint8_t>& bytes) {
  try {
    TReader reader;
    Load(reader, bytes, kLowPixelBufferLimit);
  } catch (const formats::Exception& error) {
    return error.what();
  }
  return {};
}

// Every proper prefix of a file, up to the byte its last pixel needs, fails with one of the
// program's errors and never asks for a pixel buffer the prefix does not justify.
template <typename TReader>
void ExpectEveryPrefixFails(const std::vector<uint8_t>& bytes, size_t significantSize = 0) {
  const size_t end = significantSize ? significantSize : bytes.size();
  for (size_t size = 0; size < end; ++size) {
    const std::string message = LoadError<TReader>({bytes.begin(), bytes.begin() + size});
    if (message.empty() || IsBitmapLimitMessage(message)) {
      ADD_FAILURE() << "a prefix of " << size << " of " << bytes.size() << " bytes gave '" << message << "'";
      return;
    }
  }
}

// The facts the header of a file of this extension tells, as --info reads them.
inline formats::TImageFacts FactsOf(const std::vector<uint8_t>& bytes, const std::string& extension) {
  const formats::TFormatDescriptor* format = formats::FindFileFormat(extension);
  if (!format || !format->ReadFacts) throw std::logic_error("no header facts for ." + extension);
  formats::TMemoryStream stream(bytes);
  return format->ReadFacts(stream);
}

// The header tells the size of a decode and the bits it stores, and refuses every proper prefix
// of the file a decode refuses, up to the bytes the header's checks reach (a decode may find
// more rows cut short).
template <typename TReader>
void ExpectFactsOfTheDecode(const std::vector<uint8_t>& bytes, const std::string& extension, int bits,
                            size_t checkedBytes = SIZE_MAX) {
  formats::RegisterFileFormats();
  const formats::TImageFacts facts = FactsOf(bytes, extension);
  TReader reader;
  Load(reader, bytes);
  EXPECT_EQ(facts.Width, reader.Width());
  EXPECT_EQ(facts.Height, reader.Height());
  EXPECT_EQ(facts.BitsPerPixel, bits);
  for (size_t size = 0; size < std::min(bytes.size(), checkedBytes); ++size) {
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
    if (LoadError<TReader>(prefix).empty()) continue;
    EXPECT_THROW(FactsOf(prefix, extension), formats::Exception) << size << " of " << bytes.size() << " bytes";
  }
}

inline void PutBE16(std::vector<uint8_t>& bytes, size_t at, unsigned value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

inline void PutLE16(std::vector<uint8_t>& bytes, size_t at, unsigned value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace kolbrix::test
