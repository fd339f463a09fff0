#include <gtest/gtest.h>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "formats/gif/GifCodec.h"
#include "formats/pcx/PcxImage.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

// Transparent pictures made by ImageMagick: an alpha channel, a key colour of an RGB image, one
// transparent palette entry, and an icon with a mask.
struct TTransparentCase {
  const char* Name;
  const char* Magick;
};

const TTransparentCase kTransparentCases[] = {
    {"alpha.png", "-size 12x9 xc:none -fill 'rgba(200,30,40,0.5)' -draw 'rectangle 2,2,9,6' -define png:color-type=6"},
    {"key.png", "-size 12x9 xc:none -fill 'rgb(10,120,250)' -draw 'rectangle 3,1,8,7' -define png:color-type=2"},
    {"palette.png", "-size 12x9 xc:none -fill red -draw 'rectangle 3,1,8,7' -type PaletteAlpha"},
    {"masked.ico", "-size 16x16 xc:none -fill red -draw 'rectangle 4,4,11,11' -type PaletteAlpha"},
};

std::string Make(const TTransparentCase& c) {
  const std::string file = test::TempPath(c.Name);
  EXPECT_EQ(test::Run(std::string("/usr/bin/convert ") + c.Magick + " '" + file + "'"), 0) << c.Name;
  return file;
}

test::TRgbImage OverWhite(const std::string& file) {
  return test::DecodeWithImageMagick(file, "-set colorspace sRGB -background white -flatten");
}

// What a graphic becomes as a bitmap: its own conversion, or drawn when it has none.
std::unique_ptr<TBitmap> AsBitmap(const TGraphic& graphic) {
  auto bitmap = std::make_unique<TBitmap>();
  if (!graphic.AssignTo(*bitmap)) DrawOntoWhite(graphic, *bitmap);
  return bitmap;
}

TEST(BitmapConversion, TransparentAreasBecomeWhiteInEveryConversion) {
  RegisterFileFormats();
  for (const TTransparentCase& c : kTransparentCases) {
    const std::string file = Make(c);
    TPicture picture;
    picture.LoadFromFile(file);
    ASSERT_TRUE(picture.Graphic()->Transparent()) << c.Name << " must be transparent for this test";
    const test::TRgbImage expected = OverWhite(file);

    // The graphic's own conversion, as the converter and the save commands use it.
    EXPECT_LE(test::MaxChannelDifference(expected, test::ToRgb(*AsBitmap(*picture.Graphic()))), 1) << c.Name;

    // A PCX image drawn from the picture, as "Enregistrer sous" makes it.
    TPCXImage pcx;
    pcx.Assign(picture);
    EXPECT_LE(test::MaxChannelDifference(expected, test::ToRgb(*AsBitmap(pcx))), 1) << c.Name;

    // The bitmap the clipboard receives.
    uint16_t format = 0;
    std::vector<uint8_t> data;
    TPalette palette;
    try {
      picture.SaveToClipboardFormat(format, data, palette);
      TBitmap pasted;
      pasted.LoadFromClipboardFormat(format, data, palette);
      EXPECT_LE(test::MaxChannelDifference(expected, test::ToRgb(pasted)), 1) << c.Name;
    } catch (const EInvalidGraphic&) {
      // icons do not go to the clipboard
    }
  }
}

TEST(BitmapConversion, AGifWithoutBackdropIsWhiteWhereItsFrameIsTransparent) {
  TBitmap source(4, 2, pf24bit);
  source.Fill(RGB(0, 0, 255));
  source.SetPixelColor(0, 0, RGB(0, 255, 0));
  source.SetTransparentColor(RGB(0, 255, 0));
  source.SetTransparent(true);
  TGIFImage gif;
  gif.Assign(source);
  TBitmap bitmap;
  bitmap.Assign(gif);
  EXPECT_EQ(bitmap.GetPixelColor(0, 0), clWhite);
  EXPECT_EQ(bitmap.GetPixelColor(1, 0), RGB(0, 0, 255));
}

}  // namespace
}  // namespace kolbrix::formats
