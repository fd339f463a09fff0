// Files made at test time by PIL, ImageMagick and netpbm, decoded by this reader and compared with
// libpng's decoding of the same files (through ImageMagick).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "formats/FormatRegistration.h"
#include "formats/core/Picture.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "formats/png/PngTestSupport.h"

namespace kolbrix::formats {
namespace {

using test::TRgbImage;

// Takes the target folder as its argument. The alpha function clamps both ends, so images hold
// fully clear, partial and opaque pixels. The 16-bit grey is the 8-bit value times 257, which
// repeats the byte in both halves. The greyNsrc files use only the levels a 2- or 4-bit sample can
// hold, such as 0, 85, 170 and 255, so that pnmtopng can pick that depth. One palette file has a
// single transparent index, the other a list with partial alphas. The transparent colour of
// rgb-trns.png is colour(3, 4), which is (33, 100, 25).
constexpr char kSourceScript[] = R"PY(
import sys
from PIL import Image, PngImagePlugin
d = sys.argv[1]
W, H = 37, 23
pixels = [(x, y) for y in range(H) for x in range(W)]
def colour(x, y): return ((x * 7 + y * 3) % 256, (x * y * 5 + 40) % 256, (255 - x * 6 + y * 11) % 256)
def grey(x, y): return (x * 7 + y * 11) % 256
def alpha(x, y):
    v = (x * 13 + y * 29) % 300
    return 0 if v < 40 else 255 if v > 255 else v
def image(mode, f, size=(W, H)):
    im = Image.new(mode, size)
    im.putdata([f(x, y) for y in range(size[1]) for x in range(size[0])])
    return im
rgb = image('RGB', colour)
rgb.save(d + '/rgb.png')
rgb.save(d + '/rgb.ppm')
image('RGBA', lambda x, y: colour(x, y) + (alpha(x, y),)).save(d + '/rgba.png')
image('LA', lambda x, y: (grey(x, y), alpha(x, y))).save(d + '/la.png')
image('L', grey).save(d + '/grey8.png')
image('L', alpha).save(d + '/alpha.pgm')
image('1', lambda x, y: 255 * (((x // 3) ^ y) & 1)).save(d + '/grey1.png')
image('I;16', lambda x, y: grey(x, y) * 257).save(d + '/grey16.png')
for bits in (2, 4):
    n = (1 << bits) - 1
    image('L', lambda x, y: (grey(x, y) * n // 255) * 255 // n).save(d + '/grey%dsrc.png' % bits)
for bits in (1, 2, 4, 8):
    n = 1 << bits
    im = image('P', lambda x, y: (x + 2 * y) % n)
    im.putpalette([c for i in range(n) for c in ((i * 67) % 256, (i * 131 + 20) % 256, (255 - i * 29) % 256)])
    im.save(d + '/palette%d.png' % bits, bits=bits)
    if bits == 4:
        im.save(d + '/palette-trns1.png', bits=4, transparency=3)
        im.save(d + '/palette-trnsN.png', bits=4, transparency=bytes([255, 0, 128, 255, 30]))
image('L', grey).save(d + '/grey-trns.png', transparency=grey(5, 5))
rgb.save(d + '/rgb-trns.png', transparency=colour(3, 4))
info = PngImagePlugin.PngInfo()
info.add_text('Title', 'Kolbrix')
info.add_text('Description', 'zipped text ' * 20, zip=True)
info.add(b'prVt', b'private data')
rgb.save(d + '/private.png', pnginfo=info)
image('RGB', lambda x, y: ((x * 7919 + y * 104729) % 251, (x * y * 31) % 253, (x * 13 + y * y * 7) % 255),
      (64, 64)).save(d + '/noise.png')
open(d + '/text.txt', 'w').write('Title Kolbrix test\nAuthor Someone\n')
open(d + '/ztext.txt', 'w').write('Description ' + 'long compressed comment ' * 30 + '\n')
)PY";

// Writes the base pictures every case starts from: 37 x 23 pixels, so that rows end inside a byte
// and every Adam7 pass is partly filled.
const std::string& SourceFolder() {
  // A function-local static runs its initializer once per process, at the first call, so the tests
  // share one folder. ADD_FAILURE is used because a fatal assertion cannot return from a lambda
  // that yields a string; the folder is still returned, and tests that need a missing picture then
  // fail by themselves.
  static const std::string folder = [] {
    const std::string script = test::TempPath("png-sources.py");
    // The array ends with the literal's terminating zero, which must not get into the Python file.
    test::WriteFile(script, std::vector<uint8_t>(kSourceScript, kSourceScript + sizeof kSourceScript - 1));
    const std::string dir = test::TempDir();
    if (test::Run("/usr/bin/python3 '" + script + "' '" + dir + "'") != 0) ADD_FAILURE() << "PIL failed";
    return dir;
  }();
  return folder;
}

// One file to be made by an outside tool, with the header values it must turn out to have.
struct TOracleCase {
  // Serves as the file's base name and, with other characters turned into underscores, as the
  // test's name. It must therefore stay unique even after that replacement.
  const char* Name;
  // A shell command run in the source folder that writes Name.png.
  const char* Command;
  uint8_t ColorType;
  uint8_t BitDepth;
  uint8_t Interlace;
};

// Found by googletest through the parameter's namespace; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const TOracleCase& c, std::ostream* os) { *os << c.Name; }

#define IM "/usr/bin/convert "
// The numbers become text and join the neighbouring literals, so the first case reads
// "/usr/bin/convert grey1.png -define png:color-type=0 -define png:bit-depth=1 im-grey1.png". The
// blanks at both ends keep the file names apart from the options.
#define IM_TYPE(t, d) " -define png:color-type=" #t " -define png:bit-depth=" #d " "

const TOracleCase kOracleCases[] = {
    {"im-grey1", IM "grey1.png" IM_TYPE(0, 1) "im-grey1.png", 0, 1, 0},
    {"im-grey1-adam7", IM "grey1.png" IM_TYPE(0, 1) "-interlace PNG im-grey1-adam7.png", 0, 1, 1},
    {"im-grey8", IM "grey8.png" IM_TYPE(0, 8) "im-grey8.png", 0, 8, 0},
    {"im-grey8-adam7", IM "grey8.png" IM_TYPE(0, 8) "-interlace PNG im-grey8-adam7.png", 0, 8, 1},
    {"im-grey16", IM "grey8.png -depth 16" IM_TYPE(0, 16) "im-grey16.png", 0, 16, 0},
    {"im-grey16-adam7", IM "grey8.png -depth 16" IM_TYPE(0, 16) "-interlace PNG im-grey16-adam7.png", 0, 16, 1},
    {"im-rgb8", IM "rgb.png" IM_TYPE(2, 8) "im-rgb8.png", 2, 8, 0},
    {"im-rgb8-adam7", IM "rgb.png" IM_TYPE(2, 8) "-interlace PNG im-rgb8-adam7.png", 2, 8, 1},
    {"im-rgb16", IM "rgb.png -depth 16" IM_TYPE(2, 16) "im-rgb16.png", 2, 16, 0},
    {"im-rgb16-adam7", IM "rgb.png -depth 16" IM_TYPE(2, 16) "-interlace PNG im-rgb16-adam7.png", 2, 16, 1},
    {"im-palette8", IM "palette8.png" IM_TYPE(3, 8) "im-palette8.png", 3, 8, 0},
    {"im-palette8-adam7", IM "palette8.png" IM_TYPE(3, 8) "-interlace PNG im-palette8-adam7.png", 3, 8, 1},
    {"im-greyalpha8", IM "la.png" IM_TYPE(4, 8) "im-greyalpha8.png", 4, 8, 0},
    {"im-greyalpha8-adam7", IM "la.png" IM_TYPE(4, 8) "-interlace PNG im-greyalpha8-adam7.png", 4, 8, 1},
    {"im-greyalpha16", IM "la.png -depth 16" IM_TYPE(4, 16) "im-greyalpha16.png", 4, 16, 0},
    {"im-greyalpha16-adam7", IM "la.png -depth 16" IM_TYPE(4, 16) "-interlace PNG im-greyalpha16-adam7.png", 4, 16, 1},
    {"im-rgba8", IM "rgba.png" IM_TYPE(6, 8) "im-rgba8.png", 6, 8, 0},
    {"im-rgba8-adam7", IM "rgba.png" IM_TYPE(6, 8) "-interlace PNG im-rgba8-adam7.png", 6, 8, 1},
    {"im-rgba16", IM "rgba.png -depth 16" IM_TYPE(6, 16) "im-rgba16.png", 6, 16, 0},
    {"im-rgba16-adam7", IM "rgba.png -depth 16" IM_TYPE(6, 16) "-interlace PNG im-rgba16-adam7.png", 6, 16, 1},
    {"im-rgb16-trns", IM "rgb-trns.png -depth 16" IM_TYPE(2, 16) "im-rgb16-trns.png", 2, 16, 0},
    {"im-several-idat", IM "noise.png" IM_TYPE(2, 8) "im-several-idat.png", 2, 8, 0},
    {"pil-grey1", "cp grey1.png pil-grey1.png", 0, 1, 0},
    {"pil-grey8", "cp grey8.png pil-grey8.png", 0, 8, 0},
    {"pil-grey16", "cp grey16.png pil-grey16.png", 0, 16, 0},
    {"pil-rgb8", "cp rgb.png pil-rgb8.png", 2, 8, 0},
    {"pil-palette1", "cp palette1.png pil-palette1.png", 3, 1, 0},
    {"pil-palette2", "cp palette2.png pil-palette2.png", 3, 2, 0},
    {"pil-palette4", "cp palette4.png pil-palette4.png", 3, 4, 0},
    {"pil-palette8", "cp palette8.png pil-palette8.png", 3, 8, 0},
    {"pil-greyalpha8", "cp la.png pil-greyalpha8.png", 4, 8, 0},
    {"pil-rgba8", "cp rgba.png pil-rgba8.png", 6, 8, 0},
    {"pil-grey-trns", "cp grey-trns.png pil-grey-trns.png", 0, 8, 0},
    {"pil-rgb-trns", "cp rgb-trns.png pil-rgb-trns.png", 2, 8, 0},
    {"pil-palette-trns1", "cp palette-trns1.png pil-palette-trns1.png", 3, 4, 0},
    {"pil-palette-trnsN", "cp palette-trnsN.png pil-palette-trnsN.png", 3, 4, 0},
    {"pil-private-chunk", "cp private.png pil-private-chunk.png", 2, 8, 0},
    {"netpbm-grey2", "pngtopam grey2src.png | pnmtopng > netpbm-grey2.png", 0, 2, 0},
    {"netpbm-grey2-adam7", "pngtopam grey2src.png | pnmtopng -interlace > netpbm-grey2-adam7.png", 0, 2, 1},
    {"netpbm-grey4", "pngtopam grey4src.png | pnmtopng > netpbm-grey4.png", 0, 4, 0},
    {"netpbm-grey4-adam7", "pngtopam grey4src.png | pnmtopng -interlace > netpbm-grey4-adam7.png", 0, 4, 1},
    {"netpbm-palette1", "pngtopam palette1.png | pnmtopng > netpbm-palette1.png", 3, 1, 0},
    {"netpbm-palette1-adam7", "pngtopam palette1.png | pnmtopng -interlace > netpbm-palette1-adam7.png", 3, 1, 1},
    {"netpbm-palette2", "pngtopam palette2.png | pnmtopng > netpbm-palette2.png", 3, 2, 0},
    {"netpbm-palette2-adam7", "pngtopam palette2.png | pnmtopng -interlace > netpbm-palette2-adam7.png", 3, 2, 1},
    {"netpbm-palette4", "pngtopam palette4.png | pnmtopng > netpbm-palette4.png", 3, 4, 0},
    {"netpbm-palette4-adam7", "pngtopam palette4.png | pnmtopng -interlace > netpbm-palette4-adam7.png", 3, 4, 1},
    {"netpbm-grey16-adam7", "pngtopam grey16.png | pnmtopng -force -interlace > netpbm-grey16-adam7.png", 0, 16, 1},
    {"netpbm-rgb-adam7", "pnmtopng -interlace rgb.ppm > netpbm-rgb-adam7.png", 2, 8, 1},
    {"netpbm-gamma", "pnmtopng -gamma 0.45455 rgb.ppm > netpbm-gamma.png", 2, 8, 0},
    {"netpbm-text", "pnmtopng -text text.txt -ztxt ztext.txt rgb.ppm > netpbm-text.png", 2, 8, 0},
    {"netpbm-rgb-trns", "pnmtopng -transparent rgb:21/64/19 rgb.ppm > netpbm-rgb-trns.png", 2, 8, 0},
    {"netpbm-rgba", "pnmtopng -alpha alpha.pgm rgb.ppm > netpbm-rgba.png", 6, 8, 0},
    // every row with the Paeth filter, whose three- and four-byte pixels have a path of their own
    {"netpbm-rgb-paeth", "pngtopam noise.png | pnmtopng -paeth > netpbm-rgb-paeth.png", 2, 8, 0},
    {"netpbm-rgba-paeth",
     "pngtopam noise.png | ppmtopgm > noise-alpha.pgm && pngtopam noise.png | pnmtopng -paeth -alpha noise-alpha.pgm "
     "> netpbm-rgba-paeth.png",
     6, 8, 0},
};

#undef IM
#undef IM_TYPE

// Must stay the same colour as the one in the ImageMagick options below, or images with
// transparent pixels would differ from their reference.
constexpr TColor kBackground = RGB(40, 90, 160);
// Setting the colour space relabels the samples without converting them, so grey files can be laid
// over a coloured background with their values intact.
const char* const kFlattenOverBackground = "-set colorspace sRGB -background 'rgb(40,90,160)' -flatten";

// Makes the case's file anew for each test, so that either test can be run alone, and compares
// this reader's and writer's results with those of outside tools.
class PngOracleTest : public testing::TestWithParam<TOracleCase> {
 protected:
  std::string MakeFile() {
    const TOracleCase& c = GetParam();
    const std::string file = SourceFolder() + "/" + c.Name + ".png";
    // The parentheses make the redirection cover a whole pipe or && chain, not just its last
    // command. The check is not fatal because the function has to return a path.
    EXPECT_EQ(test::Run("cd '" + SourceFolder() + "' && (" + c.Command + ") 2>/dev/null"), 0) << c.Command;
    return file;
  }
};

TEST_P(PngOracleTest, DecodesAsLibpng) {
  const TOracleCase& c = GetParam();
  const std::string file = MakeFile();
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  const auto chunks = test::ParseChunks(bytes);
  // The header bytes below are taken from the first chunk, so there must be one.
  ASSERT_FALSE(chunks.empty());
  // the tools must have made the layout this case is about
  ASSERT_EQ(chunks[0].Data[9], c.ColorType);
  // IHDR holds width and height in four bytes each, then the depth at offset 8, the colour type at
  // 9 and the interlace method at 12.
  ASSERT_EQ(chunks[0].Data[8], c.BitDepth);
  ASSERT_EQ(chunks[0].Data[12], c.Interlace);

  const auto png = test::LoadPng(bytes);
  const bool blended = png->TransparencyMode() == ptBlended;
  // Mixing a partly transparent pixel with the background involves rounding, where two decoders
  // may differ by one. Opaque and key-colour images involve no mixing and must match exactly.
  const int tolerance = blended ? 1 : 0;

  const TRgbImage overBackground = test::DecodeWithImageMagick(file, kFlattenOverBackground);
  EXPECT_LE(test::MaxChannelDifference(overBackground, test::DrawnOver(*png, kBackground)), tolerance)
      << test::FirstDifference(overBackground, test::DrawnOver(*png, kBackground));

  // As a bitmap: what the view shows, white where the image is transparent.
  TBitmap bitmap;
  bitmap.Assign(*png);
  // Key-colour images count as transparent here too: their left-out pixels are white in the
  // bitmap, so the reference has to be flattened over white as well.
  const bool transparent = png->TransparencyMode() != ptNone;
  const TRgbImage expected =
      test::DecodeWithImageMagick(file, transparent ? "-set colorspace sRGB -background white -flatten" : "");
  EXPECT_LE(test::MaxChannelDifference(expected, test::ToRgb(bitmap)), tolerance)
      << test::FirstDifference(expected, test::ToRgb(bitmap));
}

TEST_P(PngOracleTest, SavedAgainReadsTheSameThroughLibpng) {
  const std::string file = MakeFile();
  const auto png = test::LoadPng(test::ReadFile(file));
  const std::string saved = test::TempPath(std::string(GetParam().Name) + "-saved.png");
  png->SaveToFile(saved);
  // pngcheck tests the file's structure and checksums and reports errors in its exit status. The
  // verbose second run takes place only when the check fails, since a passing assertion does not
  // evaluate its message.
  EXPECT_EQ(test::Run("pngcheck -q '" + saved + "' >/dev/null"), 0) << test::Output("pngcheck -v '" + saved + "'");
  const auto chunks = test::ParseChunks(test::ReadFile(saved));
  // Whatever the source file carried, a saved file must not contain a cHRM chunk.
  for (const auto& chunk : chunks) EXPECT_NE(chunk.Name, "cHRM");
  if (GetParam().BitDepth == 16) return;  // written back with zero low bytes, tested on its own
  // Both files are decoded by ImageMagick, so a fault in the writer cannot be hidden by a matching
  // fault in this reader.
  EXPECT_LE(test::MaxChannelDifference(test::DecodeWithImageMagick(file, kFlattenOverBackground),
                                       test::DecodeWithImageMagick(saved, kFlattenOverBackground)),
            png->TransparencyMode() == ptBlended ? 1 : 0);
}

// Test names may hold only letters, digits and underscores, so "im-grey8-adam7" becomes
// "im_grey8_adam7". The cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Files, PngOracleTest, testing::ValuesIn(kOracleCases), [](const auto& info) {
  std::string name = info.param.Name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// Takes a file name inside the source folder; the first call also makes the pictures.
std::unique_ptr<TPNGObject> LoadSource(const std::string& name) {
  return test::LoadPng(test::ReadFile(SourceFolder() + "/" + name));
}

TEST(PngReader, KeepsTextAndPrivateChunks) {
  const auto png = LoadSource("private.png");
  std::vector<std::string> names;
  for (const auto& chunk : png->Chunks()) names.push_back(chunk->NameText());
  EXPECT_NE(std::find(names.begin(), names.end(), "prVt"), names.end());
  const auto* text = png->FindChunk<TChunktEXt>();
  // Fatal, because the lines after it read through the pointer.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Keyword, "Title");
  EXPECT_EQ(text->Text, "Kolbrix");
  const auto* ztext = png->FindChunk<TChunkzTXt>();
  ASSERT_NE(ztext, nullptr);
  EXPECT_EQ(ztext->Keyword, "Description");
  // The script wrote this phrase 20 times, 240 characters in all, so equality shows that the whole
  // compressed text was unpacked.
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "zipped text ";
  EXPECT_EQ(ztext->Text, expected);

  // the private chunk goes back into the file unchanged
  const auto saved = test::ParseChunks(test::SavePng(*png));
  const auto privateChunk =
      std::find_if(saved.begin(), saved.end(), [](const test::TRawChunk& c) { return c.Name == "prVt"; });
  ASSERT_NE(privateChunk, saved.end());
  EXPECT_EQ(std::string(privateChunk->Data.begin(), privateChunk->Data.end()), "private data");
}

// The high bytes of a 16-bit RGB file as libpng decodes it (netpbm's pngtopam).
TRgbImage HighBytesThroughLibpng(const std::string& file) {
  const std::vector<uint8_t> pnm = test::ReadFile(file + ".ppm");
  // The PPM header is short text, here "P6", "37 23" and "65535" in about 15 bytes, so 32 bytes
  // are enough to parse it; the minimum keeps the range inside a shorter file.
  std::istringstream header(std::string(pnm.begin(), pnm.begin() + std::min<size_t>(pnm.size(), 32)));
  std::string magic;
  TRgbImage image;
  int maxValue = 0;
  header >> magic >> image.Width >> image.Height >> maxValue;
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxValue, 65535);
  // Counted back from the end, which saves finding where the header stops: 37 x 23 pixels of 6
  // bytes are the last 5106 bytes.
  const size_t start = pnm.size() - size_t(image.Width) * image.Height * 6;
  // With a maximum of 65535 each sample is two bytes, high byte first, so every second byte from
  // the start is a high one.
  for (size_t i = start; i < pnm.size(); i += 2) image.Rgb.push_back(pnm[i]);
  return image;
}

TEST(PngReader, SixteenBitImagesShowTheirHighBytesAndSaveZeroLowBytes) {
  // ImageMagick's 0.3% adds about 197 of 65535: a sample of 10 is widened to 2570 and becomes
  // about 2767, which has high byte 10 and low byte 207.
  const std::string file = test::TempPath("rgb16-uneven.png");
  // low bytes unlike the high ones, so that showing anything but the high byte is visible
  ASSERT_EQ(test::Run("/usr/bin/convert '" + SourceFolder() + "/rgb.png' -depth 16 -evaluate add 0.3% '" + file +
                      "' && pngtopam '" + file + "' > '" + file + ".ppm'"),
            0);
  const auto png = test::LoadPng(test::ReadFile(file));
  EXPECT_EQ(HighBytesThroughLibpng(file), test::DrawnOver(*png, kBackground));

  const auto chunks = test::ParseChunks(test::SavePng(*png));
  ASSERT_EQ(chunks[0].Data[8], 16);
  // Sub-filtered rows of samples whose low bytes are all zero keep zero low bytes.
  const size_t rowBytes = 37 * 6;
  // A row is 222 bytes of samples and one filter byte, so 23 rows unpack to 5129 bytes. The size
  // is checked before the loop indexes into them.
  const std::vector<uint8_t> rows = test::ImageData(chunks, 23 * (rowBytes + 1));
  ASSERT_EQ(rows.size(), 23 * (rowBytes + 1));
  // The added 1 steps over the filter byte, and odd offsets are the low bytes. The rows need no
  // unfiltering first: a predictor uses bytes of the same position within a pixel, so zeros among
  // zeros stay zero.
  for (size_t y = 0; y < 23; ++y)
    for (size_t i = 1; i < rowBytes; i += 2) ASSERT_EQ(rows[y * (rowBytes + 1) + 1 + i], 0) << y << " " << i;
}

TEST(PngReader, TwoBitGreyThreeIsWhite) {
  // Run plain and interlaced because the two store pixels in a different order: in Adam7 the
  // corners (0, 0) and (8, 8) belong to the first pass and the black centre (4, 4) to the third.
  for (const char* interlace : {"", "-interlace PNG"}) {
    const std::string file = test::TempPath("grey2-white.png");
    ASSERT_EQ(test::Run(std::string("/usr/bin/convert -size 9x9 xc:white -fill black -draw 'point 4,4' "
                                    "-define png:color-type=0 -define png:bit-depth=2 ") +
                        interlace + " '" + file + "'"),
              0);
    const auto png = test::LoadPng(test::ReadFile(file));
    // Without this check a file that the tool wrote at another depth would pass and prove nothing
    // about 2-bit samples.
    ASSERT_EQ(png->Header()->BitDepth, 2);
    EXPECT_EQ(png->GetPixel(0, 0), clWhite) << interlace;
    EXPECT_EQ(png->GetPixel(8, 8), clWhite) << interlace;
    EXPECT_EQ(png->GetPixel(4, 4), clBlack) << interlace;
    // Index 15 is the highest that four bits can hold, and it must be full white, not a lighter
    // grey.
    EXPECT_EQ(png->GetPalette()[15], (TPaletteEntry{255, 255, 255, 0}));
  }
}

// The screen value of a file sample under a gAMA value.
uint8_t Corrected(uint8_t sample, double gamma) {
  // The exponent is 1 / (gamma * 2.2). For gamma 1.0 a sample of 128 becomes 255 * 0.502^0.4545,
  // about 186; for 0.45455 the exponent is practically 1 and samples stay as they are.
  return static_cast<uint8_t>(std::nearbyint(255.0 * std::pow(sample / 255.0, 1.0 / (gamma * 2.2))));
}

TEST(PngReader, GammaChangesColoursOnlyWhenItIsNotTheScreensOwn) {
  const std::string dir = SourceFolder();
  ASSERT_EQ(test::Run("cd '" + dir + "' && pnmtopng -gamma 1.0 rgb.ppm > gamma1.png"), 0);
  // The PPM carries no gamma, so it gives the samples as they were before pnmtopng added the
  // chunk.
  const TRgbImage original = test::ReadPnm(dir + "/rgb.ppm");
  const auto brightened = LoadSource("gamma1.png");
  TRgbImage expected = original;
  for (uint8_t& v : expected.Rgb) v = Corrected(v, 1.0);
  EXPECT_EQ(test::DrawnOver(*brightened, kBackground), expected);
  // Makes sure the expected picture really is brighter; if the formula left the samples alone, the
  // comparison above would also pass for a reader that ignores gamma.
  EXPECT_GT(Corrected(128, 1.0), 180);

  // saving maps the samples back, as near as the table allows, and keeps the gAMA chunk
  const std::string savedFile = test::TempPath("gamma1-saved.png");
  brightened->SaveToFile(savedFile);
  // The correction merges some bright samples: 254 and 255 both become 255, so saving cannot tell
  // which one it was. The tolerance of 2 covers such cases.
  EXPECT_LE(test::MaxChannelDifference(original, test::DecodeWithPil(savedFile)), 2);
  // Loading applies the correction once more, so the same bright picture comes back only if the
  // chunk was kept and the samples were mapped back.
  EXPECT_EQ(test::DrawnOver(*test::LoadPng(test::ReadFile(savedFile)), kBackground), expected);
}

TEST(PngReader, GammaAfterThePaletteLeavesThePaletteAlone) {
  const auto source = test::ParseChunks(test::ReadFile(SourceFolder() + "/palette4.png"));
  std::vector<uint8_t> gamma;
  // gAMA stores the value times 100000 as a big-endian 32-bit number, so this is gamma 1.0, the
  // value given to Corrected below.
  test::AppendBigEndian32(gamma, 100000);
  // Rebuilds the same file with the gAMA chunk directly before or directly after PLTE; nothing
  // else differs between the two.
  const auto withGamma = [&](bool beforePalette) {
    std::vector<test::TRawChunk> chunks;
    for (const auto& chunk : source) {
      if (chunk.Name == "PLTE" && beforePalette) chunks.push_back({"gAMA", gamma});
      chunks.push_back(chunk);
      if (chunk.Name == "PLTE" && !beforePalette) chunks.push_back({"gAMA", gamma});
    }
    return test::LoadPng(test::BuildPng(chunks));
  };
  const TPalette plain = LoadSource("palette4.png")->GetPalette();
  EXPECT_EQ(withGamma(false)->GetPalette(), plain);
  const TPalette corrected = withGamma(true)->GetPalette();
  // Entry 1 has red 67 in the script's palette, which gamma 1.0 raises to 139, so an uncorrected
  // table cannot pass.
  EXPECT_EQ(corrected[1].peRed, Corrected(plain[1].peRed, 1.0));
  EXPECT_EQ(corrected[1].peBlue, Corrected(plain[1].peBlue, 1.0));
}

TEST(PngReader, TransparencyKinds) {
  EXPECT_EQ(LoadSource("rgb.png")->TransparencyMode(), ptNone);
  EXPECT_FALSE(LoadSource("rgb.png")->GetTransparent());
  // The kind follows from the alphas: one fully transparent index can be a key colour, while the
  // list with 128 and 30 in it needs blending. A single transparent grey or RGB value is a key as
  // well, and a real alpha channel is blended.
  EXPECT_EQ(LoadSource("palette-trns1.png")->TransparencyMode(), ptKeyColor);
  EXPECT_EQ(LoadSource("palette-trnsN.png")->TransparencyMode(), ptBlended);
  EXPECT_EQ(LoadSource("grey-trns.png")->TransparencyMode(), ptKeyColor);
  EXPECT_EQ(LoadSource("rgb-trns.png")->TransparencyMode(), ptKeyColor);
  EXPECT_EQ(LoadSource("la.png")->TransparencyMode(), ptBlended);
  EXPECT_TRUE(LoadSource("rgba.png")->GetTransparent());

  // A bitmap made from a key-colour image carries the key as its transparent colour.
  TBitmap bitmap;
  // The loaded image is a temporary that lives until the end of this statement, long enough for
  // the bitmap to be filled from it.
  bitmap.Assign(*LoadSource("rgb-trns.png"));
  EXPECT_TRUE(bitmap.Transparent());
  // This is colour(3, 4) of the script: 3 * 7 + 4 * 3 = 33, 3 * 4 * 5 + 40 = 100, and 255 - 18 +
  // 44 = 281, which wraps to 25.
  EXPECT_EQ(bitmap.TransparentColor(), RGB(33, 100, 25));
}

TEST(PngReader, OpensThroughTheRegistry) {
  // Has to come before the load: the picture is given only a path and finds the graphic class
  // through the registered formats.
  RegisterFileFormats();
  TPicture picture;
  picture.LoadFromFile(SourceFolder() + "/rgb.png");
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->ClassName(), "TPNGObject");
  EXPECT_EQ(picture.Width(), 37);
}

}  // namespace
}  // namespace kolbrix::formats
