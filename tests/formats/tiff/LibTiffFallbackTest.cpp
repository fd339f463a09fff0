// TIFF files as scanners and cameras write them, made by libtiff's own tools and ImageMagick: what
// the program's reader leaves aside opens through libtiff, as ImageMagick shows it.
#include <gtest/gtest.h>

#include <string>

#include "formats/DecodedPictureChecks.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/tiff/TiffReader.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// Page numbers count from 0, and the page has to be set before the load, as loading is what
// decodes it. A failed load throws out of here, which the refusal tests catch with ErrorOf.
TRgbImage Opened(const std::string& file, int page = 0) {
  TTIFFGraphic tiff;
  tiff.SetPage(page);
  tiff.LoadFromFile(file);
  return ToRgb(tiff);
}

// Each file is decoded twice, by ImageMagick and by the program, and the two pictures are compared
// channel by channel. Lossless layouts must match exactly.
TEST(LibTiffFallback, OpensTheLayoutsFoundInRealFiles) {
  const std::string rgb = FileMadeBy("/usr/bin/convert rose: -compress none", "rgb.tif");
  // The two fax encodings hold only black and white, so they and the FillOrder case start from a
  // 1-bit file, not from the colour one.
  const std::string bilevel =
      FileMadeBy("/usr/bin/convert rose: -monochrome -type bilevel -depth 1 -compress none", "bilevel.tif");
  const std::string grey = FileMadeBy("/usr/bin/convert rose: -colorspace gray -compress none", "grey.tif");
  // Commands are written without their output file: FileMadeBy supplies it as the last argument.
  // That is also how the sh -c case below gets its second parameter, the lone dash taking the
  // place of $0 and the grey file that of $1.
  auto tiffcp = [](const std::string& options, const std::string& source, const std::string& name) {
    return FileMadeBy("tiffcp " + options + " '" + source + "'", name);
  };
  const struct {
    const char* Name;
    std::string File;
    // The largest difference allowed in a channel: 0 for lossless data already at 8 bits or fewer,
    // 2 for JPEG, whose decoders round differently, and 1 where 16-bit samples are brought down to
    // 8.
    int Tolerance;
  } cases[] = {
      {"CCITT G3 fax", tiffcp("-c g3", bilevel, "g3.tif"), 0},
      {"CCITT G4 fax", tiffcp("-c g4", bilevel, "g4.tif"), 0},
      {"JPEG, YCbCr", FileMadeBy("/usr/bin/convert rose: -compress jpeg", "jpeg.tif"), 2},
      {"Deflate", tiffcp("-c zip", rgb, "deflate.tif"), 0},
      {"grey, Deflate", tiffcp("-c zip", grey, "grey-deflate.tif"), 0},
      {"grey, 0 is white, Deflate",
       FileMadeBy("sh -c 'tiffcp -c zip \"$1\" \"$2\" && tiffset -s 262 0 \"$2\"' - '" + grey + "'",
                  "min-is-white.tif"),
       0},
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
    // The sizes are settled first, since comparing pixels of pictures with different dimensions
    // would say nothing useful. A mismatch ends the whole test, not just this case.
    ASSERT_EQ(actual.Width, expected.Width);
    ASSERT_EQ(actual.Height, expected.Height);
    EXPECT_LE(MaxChannelDifference(expected, actual), c.Tolerance) << FirstDifference(expected, actual);
  }
}

// The two pages differ in size as well as content, so a picture taken from the wrong page cannot
// pass for the right one.
TEST(LibTiffFallback, OpensTheFirstPageOrTheOneAskedFor) {
  const std::string first = FileMadeBy("/usr/bin/convert rose: -compress none", "page1.tif");
  const std::string second =
      FileMadeBy("/usr/bin/convert -size 30x20 gradient:red-blue -depth 8 -compress none", "page2.tif");
  const std::string both = FileMadeBy("tiffcp '" + first + "' '" + second + "'", "pages.tif");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(first), Opened(both)), "");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(second), Opened(both, 1)), "");
  // The message counts pages from 1 while SetPage counts from 0: index 2 in a file of two pages is
  // reported as page 3.
  EXPECT_EQ(ErrorOf([&] { Opened(both, 2); }), "TIFF: the file has no page 3");
}

// Premultiplied alpha comes out drawn onto white, not onto black, through either reader.
TEST(LibTiffFallback, TransparencyComesOutWhite) {
  // Without compression the program's own reader takes the file; Deflate is a scheme it refuses,
  // so the zip file goes through libtiff.
  for (const char* compression : {"none", "zip"}) {
    SCOPED_TRACE(compression);
    const std::string logo = FileMadeBy("/usr/bin/convert " + std::string(kTransparentLogo) +
                                            " -define tiff:alpha=associated -compress " + std::string(compression),
                                        std::string("premultiplied-") + compression + ".tif");
    // ImageMagick is told to flatten onto white as well, so both sides show the same blend. One
    // level of difference is left for rounding.
    EXPECT_LE(MaxChannelDifference(DecodeWithImageMagick(logo, "-background white -flatten"), Opened(logo)), 1);
  }
}

// Samples libtiff decodes but does not turn into RGBA itself come to 8 bits: odd sizes, signed
// and floating-point samples, in every layout.
TEST(LibTiffFallback, OpensSamplesOfAnySizeAndKind) {
  // An 8-bit copy of the picture, kept as the source and the reference of the 24-bit case.
  const std::string rose = FileMadeBy("/usr/bin/convert rose: -depth 8", "rose8.png");
  const std::string bits10 = FileMadeBy("/usr/bin/convert rose: -depth 10", "rgb10.tif");
  const std::string bits12 = FileMadeBy("/usr/bin/convert rose: -depth 12", "rgb12.tif");
  // Maps grey v to v / 128 - 0.5, so 0 becomes -0.5, 64 becomes 0, 192 becomes 1 and 255 about
  // 1.49. Samples therefore lie on both sides of the range from 0 to 1.
  const std::string greyLevels =
      "\"import sys; from PIL import Image; grey = Image.open(sys.argv[1]).convert('L'); "
      "grey.point(lambda v: v / 128.0 - 0.5, 'F').save(sys.argv[2])\"";
  const std::string greyFloats =
      FileMadeBy("/usr/bin/python3 -c " + greyLevels + " '" + FileMadeBy("/usr/bin/convert rose:", "rose.png") + "'",
                 "grey-floats.tif");
  // (ImageMagick fails its uncompressed floating-point files over a predictor it cannot set.)
  const std::string floats = "-compress zip -define tiff:predictor=1 -define quantum:format=floating-point -depth ";
  const struct {
    const char* Name;
    std::string File;
    // Left empty, with a width of 0, when ImageMagick's decoding of File itself is the reference;
    // filled in only where another picture has to stand for it.
    TRgbImage Expected;
  } cases[] = {
      {"6-bit RGB", FileMadeBy("/usr/bin/convert rose: -depth 6", "rgb6.tif"), {}},
      {"10-bit RGB, Deflate", FileMadeBy("tiffcp -c zip '" + bits10 + "'", "rgb10-zip.tif"), {}},
      {"12-bit RGB in tiles", FileMadeBy("tiffcp -t -w 16 -l 16 '" + bits12 + "'", "rgb12-tiles.tif"), {}},
      {"12-bit RGB in separate planes",
       FileMadeBy("/usr/bin/convert rose: -depth 12 -interlace plane", "planes12.tif"),
       {}},
      {"14-bit RGB", FileMadeBy("/usr/bin/convert rose: -depth 14", "rgb14.tif"), {}},
      {"10-bit grey", FileMadeBy("/usr/bin/convert rose: -colorspace gray -depth 10", "grey10.tif"), {}},
      {"12-bit CMYK", FileMadeBy("/usr/bin/convert rose: -colorspace cmyk -depth 12", "cmyk12.tif"), {}},
      {"12-bit RGBA", FileMadeBy("/usr/bin/convert " + std::string(kTransparentLogo) + " -depth 12", "rgba12.tif"), {}},
      {"16-bit signed RGB",
       FileMadeBy("/usr/bin/convert rose: -define quantum:format=signed -depth 16", "s16.tif"),
       {}},
      {"16-bit floating-point RGB", FileMadeBy("/usr/bin/convert rose: " + floats + "16", "f16.tif"), {}},
      {"32-bit floating-point planes",
       FileMadeBy("/usr/bin/convert rose: " + floats + "32 -interlace plane", "f32-planes.tif"),
       {}},
      {"32-bit floating-point grey beyond 0 to 1", greyFloats, {}},
      // ImageMagick misreads its own 24-bit files: the picture it wrote them from is the oracle.
      {"24-bit RGB", FileMadeBy("/usr/bin/convert '" + rose + "' -depth 24", "rgb24.tif"), DecodeWithImageMagick(rose)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The extra options bring grey and CMYK files to sRGB and lay transparent pixels on white,
    // which is the form the program's result is compared in.
    const TRgbImage expected =
        c.Expected.Width ? c.Expected : DecodeWithImageMagick(c.File, "-colorspace sRGB -background white -flatten");
    const TRgbImage actual = Opened(c.File);
    ASSERT_EQ(actual.Width, expected.Width);
    ASSERT_EQ(actual.Height, expected.Height);
    // One level is allowed because samples wider or narrower than 8 bits are rescaled, and the two
    // programs may round to neighbouring values.
    EXPECT_LE(MaxChannelDifference(expected, actual), 1) << FirstDifference(expected, actual);
  }
}

// Where libtiff refuses too, the message says why.
TEST(LibTiffFallback, RefusalsNameTheirCause) {
  // Both files use samples that neither reader turns into pixels: floating point of 24 bits, and
  // L*a*b* of 12 bits. The whole message is compared, prefix included.
  const struct {
    std::string File;
    const char* Message;
  } cases[] = {
      {FileMadeBy("/usr/bin/convert rose: -compress zip -define tiff:predictor=1 -define quantum:format=floating-point "
                  "-depth 24",
                  "float24.tif"),
       "TIFF: sample format: floating point of 24 bits is not supported"},
      {FileMadeBy("/usr/bin/convert rose: -colorspace Lab -depth 12", "lab12.tif"),
       "TIFF: Sorry, can not handle images with 12-bit samples"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Opened(c.File); }), c.Message);
}

}  // namespace
}  // namespace kolbrix::test
