// A JPEG header may claim a picture far larger than its scans can fill: such files are refused
// before their pixels are allocated, while data that reach the picture's end still decode.
#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "formats/jpeg/JpegCodec.h"
#include "support/CraftedFiles.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using formats::DecodeJpeg;

// Decodes the file; returns "" or the error, and whether the data ended before the picture.
std::pair<std::string, bool> Decode(const std::vector<uint8_t>& file) {
  bool endedEarly = false;
  formats::TBitmap bitmap;
  const std::string error = ErrorOf([&] { endedEarly = DecodeJpeg(file.data(), file.size(), {}, bitmap); });
  return {error, endedEarly};
}

TEST(JpegDataBounds, ScansMustHoldABitForEveryBlock) {
  // A progressive DC scan of 4 bytes gives 32 blocks one bit each: 64 x 32 pixels exactly.
  EXPECT_EQ(Decode(CraftedJpeg(64, 32, 4, true)), std::make_pair(std::string("no error"), false));
  const std::string refused = "Image JPEG incorrecte : 3 octets de données ne peuvent remplir 64 x 32 pixels";
  EXPECT_EQ(Decode(CraftedJpeg(64, 32, 3, true)).first, refused);
  EXPECT_EQ(Decode(CraftedJpeg(64, 32, 3, false)).first, refused);
  const std::string empty = "Image JPEG vide : le fichier ne contient aucune donnée d'image";
  EXPECT_EQ(Decode(CraftedJpeg(18900, 18900, 0, true)).first, empty);
  EXPECT_EQ(Decode(CraftedJpeg(18900, 18900, 0, false)).first, empty);
}

TEST(JpegDataBounds, AScanEndedByTheEndMarkerBeforeItsLastBlockWarns) {
  // Baseline blocks take two bits each here: 64 x 32 pixels need 8 bytes.
  EXPECT_EQ(Decode(CraftedJpeg(64, 32, 8, false)), std::make_pair(std::string("no error"), false));
  EXPECT_EQ(Decode(CraftedJpeg(64, 32, 7, false)), std::make_pair(std::string("no error"), true));
}

}  // namespace
}  // namespace kolbrix::test
