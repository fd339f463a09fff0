// TIFF files as scanners and cameras write them, made by libtiff's own tools and ImageMagick: what
// the program's reader leaves aside opens through libtiff, as ImageMagick shows it.
#include <gtest/gtest.h>

#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/tiff/TiffReader.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

TRgbImage Opened(const std::string& file, int page = 0) {
  TTIFFGraphic tiff;
  tiff.SetPage(page);
  tiff.LoadFromFile(file);
  return ToRgb(tiff);
}

TEST(LibTiffFallback, OpensTheLayoutsFoundInRealFiles) {
  const std::string rgb = FileMadeBy("/usr/bin/convert rose: -compress none", "rgb.tif");
  const std::string bilevel =
      FileMadeBy("/usr/bin/convert rose: -monochrome -type bilevel -depth 1 -compress none", "bilevel.tif");
  const std::string grey = FileMadeBy("/usr/bin/convert rose: -colorspace gray -compress none", "grey.tif");
  auto tiffcp = [](const std::string& options, const std::string& source, const std::string& name) {
    return FileMadeBy("tiffcp " + options + " '" + source + "'", name);
  };
  const struct {
    const char* Name;
    std::string File;
    int Tolerance;
  } cases[] = {
      {"CCITT G3 fax", tiffcp("-c g3", bilevel, "g3.tif"), 0},
      {"CCITT G4 fax", tiffcp("-c g4", bilevel, "g4.tif"), 0},
      {"JPEG, YCbCr", FileMadeBy("/usr/bin/convert rose: -compress jpeg", "jpeg.tif"), 2},
      {"Deflate", tiffcp("-c zip", rgb, "deflate.tif"), 0},
      {"Adobe Deflate", FileMadeBy("/usr/bin/convert rose: -compress zip", "adobe-deflate.tif"), 0},
      {"LZMA", tiffcp("-c lzma", rgb, "lzma.tif"), 0},
      {"tiles", tiffcp("-t -w 16 -l 16", rgb, "tiles.tif"), 0},
      {"separate planes", tiffcp("-p separate", rgb, "planes.tif"), 0},
      {"2-bit grey", FileMadeBy("/usr/bin/convert '" + grey + "' -depth 2", "grey2.tif"), 0},
      {"FillOrder 2", tiffcp("-c g4 -f lsb2msb", bilevel, "fill-order.tif"), 0},
      {"BigTIFF", tiffcp("-8", rgb, "big.tif"), 0},
      {"16-bit RGB, Deflate", FileMadeBy("/usr/bin/convert rose: -depth 16 -compress zip", "rgb16.tif"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRgbImage expected = DecodeWithImageMagick(c.File);
    const TRgbImage actual = Opened(c.File);
    ASSERT_EQ(actual.Width, expected.Width);
    ASSERT_EQ(actual.Height, expected.Height);
    EXPECT_LE(MaxChannelDifference(expected, actual), c.Tolerance) << FirstDifference(expected, actual);
  }
}

TEST(LibTiffFallback, OpensTheFirstPageOrTheOneAskedFor) {
  const std::string first = FileMadeBy("/usr/bin/convert rose: -compress none", "page1.tif");
  const std::string second =
      FileMadeBy("/usr/bin/convert -size 30x20 gradient:red-blue -depth 8 -compress none", "page2.tif");
  const std::string both = FileMadeBy("tiffcp '" + first + "' '" + second + "'", "pages.tif");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(first), Opened(both)), "");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(second), Opened(both, 1)), "");
  EXPECT_EQ(ErrorOf([&] { Opened(both, 2); }), "TIFF: the file has no page 3");
}

// Premultiplied alpha comes out drawn onto white, not onto black, through either reader.
TEST(LibTiffFallback, TransparencyComesOutWhite) {
  for (const char* compression : {"none", "zip"}) {
    SCOPED_TRACE(compression);
    const std::string logo = FileMadeBy(
        "/usr/bin/convert -size 40x30 xc:none -fill 'rgba(200,30,60,1)' -draw 'circle 20,15 20,4' "
        "-fill 'rgba(20,90,200,0.5)' -draw 'rectangle 0,0 12,29' -define tiff:alpha=associated -compress " +
            std::string(compression),
        std::string("premultiplied-") + compression + ".tif");
    EXPECT_LE(MaxChannelDifference(DecodeWithImageMagick(logo, "-background white -flatten"), Opened(logo)), 1);
  }
}

// Where libtiff refuses too, the message says why.
TEST(LibTiffFallback, RefusalsNameTheirCause) {
  const std::string floats = FileMadeBy(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.new('F', (8, 8), 0.5).save(sys.argv[1])\"",
      "float.tif");
  const std::string message = ErrorOf([&] { Opened(floats); });
  EXPECT_TRUE(message.starts_with("TIFF: ")) << message;
  EXPECT_NE(message, "TIFF: Unknown compression scheme");
}

}  // namespace
}  // namespace kolbrix::test
