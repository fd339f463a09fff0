#pragma once

// Checks shared by the tests of the readers over reference libraries (WebP, AVIF, HEIF, JPEG XL):
// a table of files decoded beside an oracle, and the pixel-buffer limit applied before decoding.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "formats/core/Bitmap.h"
#include "support/TestSupport.h"

namespace kolbrix::test {

// A logo on a transparent background, half-transparent at its border, as ImageMagick arguments.
inline const char* const kTransparentLogo =
    "-size 40x30 xc:none -fill 'rgba(200,30,60,1)' -draw 'circle 20,15 20,4' "
    "-fill 'rgba(20,90,200,0.5)' -draw 'rectangle 0,0 12,29'";

// The reader's pixels, which are always 24-bit.
template <typename TReader>
TRgbImage DecodedBy(const std::string& file) {
  TReader reader;
  reader.LoadFromFile(file);
  EXPECT_EQ(reader.PixelFormat(), formats::pf24bit);
  return ToRgb(reader);
}

struct TDecodeCase {
  const char* Name;
  std::string File;
  TRgbImage Expected;
  int Tolerance;
};

template <typename TReader>
void ExpectDecodedAsExpected(std::span<const TDecodeCase> cases) {
  for (const TDecodeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRgbImage actual = DecodedBy<TReader>(c.File);
    ASSERT_EQ(actual.Width, c.Expected.Width);
    ASSERT_EQ(actual.Height, c.Expected.Height);
    EXPECT_LE(MaxChannelDifference(c.Expected, actual), c.Tolerance) << FirstDifference(c.Expected, actual);
  }
}

// The message of reading a file of 2000 x 1500 pixels under a limit of 1 MB: the picture must be
// refused before the library decodes it.
template <typename TReader>
void ExpectRefusedAboveTheLimit(const std::string& largeFile) {
  TReader reader;
  const std::string message = ErrorOf([&] { reader.LoadFromFile(largeFile, {.PixelBufferLimit = 1 << 20}); });
  EXPECT_NE(message.find("Image trop grande : 2000 x 1500 pixels"), std::string::npos) << message;
}

}  // namespace kolbrix::test
