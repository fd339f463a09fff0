// Photos shown as the camera meant them: the orientation their EXIF data or TIFF field states turns
// them on opening, as ImageMagick's -auto-orient does.
#include <gtest/gtest.h>

#include <string>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Orientation.h"
#include "formats/core/Picture.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

std::string MadeBy(const std::string& command, const std::string& name) {
  const std::string path = TempPath(name);
  if (test::Run(command) != 0) throw std::runtime_error("cannot make " + name + ": " + command);
  return path;
}

// The rose of ImageMagick (70 x 46, no two corners alike) in a file of one format, stating the
// orientation.
std::string OrientedFile(const std::string& extension, int orientation) {
  const std::string path = TempPath("rose-" + std::to_string(orientation) + "." + extension);
  const std::string n = std::to_string(orientation);
  std::string command;
  if (extension == "tif")
    command = "/usr/bin/convert rose: -compress none '" + path + "' && tiffset -s 274 " + n + " '" + path + "'";
  else if (extension == "webp")
    command = "/usr/bin/convert rose: png:- | cwebp -quiet -lossless -o '" + path + "' -- -";
  else
    command = "/usr/bin/convert rose: -quality 95 '" + path + "'";
  if (extension != "tif") command += " && exiftool -q -m -overwrite_original -n -Orientation=" + n + " '" + path + "'";
  return MadeBy(command, path.substr(path.rfind('/') + 1));
}

TRgbImage OpenedUpright(const std::string& file) {
  TPicture picture;
  picture.LoadFromFile(file);
  TurnUpright(picture);
  TBitmap pixels;
  DrawOntoWhite(*picture.Graphic(), pixels);
  return ToRgb(pixels);
}

class OrientationTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFileFormats(); }
};

TEST_F(OrientationTest, EveryOrientationShowsAsAutoOrientTurnsIt) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    // ImageMagick turns TIFF and JPEG files by their orientation; the lossless files hold the
    // same pixels as the TIFF one.
    const TRgbImage expected = DecodeWithImageMagick(OrientedFile("tif", orientation), "-auto-orient");
    ASSERT_EQ(expected.Width, orientation >= 5 ? 46 : 70);
    const std::string jpeg = OrientedFile("jpg", orientation);
    const struct {
      std::string File;
      TRgbImage Expected;
      int Tolerance;
    } cases[] = {
        {TempPath("rose-" + std::to_string(orientation) + ".tif"), expected, 0},
        {OrientedFile("png", orientation), expected, 0},
        {OrientedFile("webp", orientation), expected, 0},
        {jpeg, DecodeWithImageMagick(jpeg, "-auto-orient"), 2},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.File);
      const TRgbImage actual = OpenedUpright(c.File);
      ASSERT_EQ(actual.Width, c.Expected.Width);
      ASSERT_EQ(actual.Height, c.Expected.Height);
      EXPECT_LE(MaxChannelDifference(c.Expected, actual), c.Tolerance) << FirstDifference(c.Expected, actual);
    }
  }
}

// Grey and palette pictures keep their 256 entries when turned; 1-bit ones come out as colours.
TEST_F(OrientationTest, PixelFormatsSurviveTheTurn) {
  for (const TPixelFormat format : {pf1bit, pf8bit, pf32bit}) {
    SCOPED_TRACE(format);
    TBitmap stored(3, 2, pf24bit);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) stored.SetPixelColor(x, y, (x + y) % 2 ? clWhite : clBlack);
    stored.SetPixelFormat(format);
    TBitmap upright;
    OrientPixels(stored, orQuarterTurnCW, upright);
    EXPECT_EQ(upright.PixelFormat(), format == pf1bit ? pf24bit : format);
    ASSERT_EQ(upright.Width(), 2);
    ASSERT_EQ(upright.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(upright.GetPixelColor(x, y), stored.GetPixelColor(y, 1 - x));
  }
}

}  // namespace
}  // namespace kolbrix::test
