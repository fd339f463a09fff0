/*
 * Compares the GIF reader's pixels with those that ImageMagick, PIL and giflib get from the same
 * file, and drives the LZW decoder directly with small packed codes. Sample files are made by
 * shell commands in the temporary folder, while damaged or unusual ones are built or patched as
 * byte vectors. ReadGif is the usual way in: it loads a byte vector through a memory stream, and
 * ToRgb turns the result into plain RGB for FirstDifference, whose empty string means equal. A
 * helper whose outside program fails throws, so a missing tool shows up as an error and not as a
 * wrong picture.
 */
#include <gtest/gtest.h>

#include "formats/FormatRegistration.h"
#include "formats/codecs/Decompressors.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifReader.h"
#include "formats/gif/GifTestHelpers.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// The stream is gone when the graphic is returned, so the tests also rely on the graphic holding
// its pixels without going back to the stream.
std::unique_ptr<TGIFGraphic> ReadGif(const std::vector<uint8_t>& bytes) {
  auto gif = std::make_unique<TGIFGraphic>();
  TMemoryStream stream(bytes);
  gif->LoadFromStream(stream);
  return gif;
}

// The quoted path is appended to the command, so the output file has to be the command's last
// argument. The extension in the name tells ImageMagick which format to write.
std::string MakeFile(const std::string& name, const std::string& command) {
  const std::string path = TempPath(name);
  if (test::Run(command + " '" + path + "'") != 0) throw std::runtime_error("cannot make " + name);
  return path;
}

// The script must leave its picture in a variable called im. If the word frames occurs anywhere in
// the script, that variable is saved as the further images of an animation. The whole program
// stands in double quotes for the shell, so the script can use single quotes but no double quotes.
std::string MakeWithPil(const std::string& name, const std::string& script) {
  const std::string path = TempPath(name);
  if (test::Run("/usr/bin/python3 -c \"from PIL import Image, ImageDraw\n" + script + "\nim.save('" + path + "'" +
                (script.find("frames") != std::string::npos ? ", save_all=True, append_images=frames" : "") + ")\"") !=
      0)
    throw std::runtime_error("PIL cannot make " + name);
  return path;
}

// A 1 x 1 image whose LZW data are given; code size 2, two colours.
std::vector<uint8_t> OnePixelGif(std::vector<uint8_t> data, int width = 1, int height = 1) {
  // The logical screen stays 1 x 1; width and height go into the image descriptor alone, low byte
  // first. Flags 0x80 announce a global table of two colours, (10, 20, 30) and (40, 50, 60). The
  // data form one sub-block whose length is a single byte, so they must hold 1 to 255 bytes.
  std::vector<uint8_t> file = {'G',
                               'I',
                               'F',
                               '8',
                               '9',
                               'a',
                               1,
                               0,
                               1,
                               0,
                               0x80,
                               0,
                               0,
                               10,
                               20,
                               30,
                               40,
                               50,
                               60,
                               ',',
                               0,
                               0,
                               0,
                               0,
                               static_cast<uint8_t>(width),
                               static_cast<uint8_t>(width >> 8),
                               static_cast<uint8_t>(height),
                               static_cast<uint8_t>(height >> 8),
                               0,
                               2,
                               static_cast<uint8_t>(data.size())};
  file.reserve(file.size() + data.size() + 2);
  file.insert(file.end(), data.begin(), data.end());
  // The zero ends the chain of sub-blocks and the semicolon is the file's trailer.
  file.insert(file.end(), {0, ';'});
  return file;
}

TEST(GifReader, FilesFromOtherProgramsOpenAsTheirFirstImage) {
  struct TCase {
    const char* Name;
    std::string Path;
  };
  // The comma in the comment is the same byte, 0x2C, that introduces an image, so a reader that
  // searched for it instead of skipping the extension by its block lengths would start in the
  // wrong place.
  const TCase cases[] = {
      {"plain", MakeFile("plain.gif", "/usr/bin/convert -size 61x37 plasma:fractal -seed 3")},
      {"interlaced", MakeFile("interlaced.gif", "/usr/bin/convert -size 53x29 gradient:yellow-navy -interlace GIF")},
      {"comment with comma",
       MakeFile("comment.gif", "/usr/bin/convert -size 20x9 xc:orange -comment 'one, two, three'")},
      {"two colours", MakeFile("bilevel.gif", "/usr/bin/convert -size 33x17 pattern:checkerboard -monochrome")},
      {"animation, first frame smaller",
       MakeWithPil("animation.gif",
                   "im = Image.new('RGB', (40, 30), (200, 30, 30)); ImageDraw.Draw(im).ellipse((5, 5, 30, 25), "
                   "fill=(0, 90, 200))\nframes = [Image.new('RGB', (40, 30), (0, c, 0)) for c in (50, 150)]")},
      {"PIL local palettes", MakeWithPil("local.gif",
                                         "im = Image.radial_gradient('L').resize((48, 48)).convert('P')\nframes = "
                                         "[Image.linear_gradient('L').convert('RGB').resize((48, 48)).quantize(50)]")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto gif = ReadGif(ReadFile(c.Path));
    // Two-colour files are expected as 8-bit bitmaps too, not as 1-bit ones.
    EXPECT_EQ(gif->PixelFormat(), pf8bit);
    // Two independent decoders must agree with the reader, so a quirk of one of them cannot pass
    // for the right answer.
    EXPECT_EQ(FirstDifference(DecodeFirstImageWithPil(c.Path), ToRgb(*gif)), "");
    EXPECT_EQ(FirstDifference(DecodeWithImageMagick(c.Path), ToRgb(*gif)), "");
  }
}

// Transparent pixels show on white, whatever colour their index holds (ImageMagick gives it black):
// a logo on a transparent background, a gradient whose white was made transparent.
TEST(GifReader, TransparentPixelsComeOutWhite) {
  for (const std::string& file :
       {MakeFile("logo.gif", "/usr/bin/convert -size 30x20 xc:none -fill red -draw 'circle 15,10 15,3'"),
        MakeFile("transparent.gif", "/usr/bin/convert -size 30x20 gradient:white-red -transparent white")}) {
    SCOPED_TRACE(file);
    const auto gif = ReadGif(ReadFile(file));
    // Flattening onto a white background gives ImageMagick's picture the same white that the
    // reader puts in place of transparent pixels.
    EXPECT_EQ(FirstDifference(DecodeWithImageMagick(file, "-background white -flatten"), ToRgb(*gif)), "");
  }
}

TEST(GifReader, GifsicleFilesWithLocalTablesAndCommentsOpen) {
  // gifsicle is optional, unlike the tools in the other tests, so its absence skips this test
  // instead of failing it.
  if (!HaveCommand("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  const std::string source = MakeFile("gifsicle-in.gif", "/usr/bin/convert -size 45x27 plasma:fractal -seed 9");
  const std::string path = TempPath("gifsicle.gif");
  ASSERT_EQ(test::Run("gifsicle --comment 'a, b' --interlace --change-color 0 '#102030' --colors 64 '" + source +
                      "' -o '" + path + "'"),
            0);
  const auto gif = ReadGif(ReadFile(path));
  // The size is repeated from the convert command because giflib's output is raw RGB without a
  // header.
  EXPECT_EQ(FirstDifference(DecodeWithGiflib(path, 45, 27), ToRgb(*gif)), "");
}

TEST(GifReader, LowerCaseSignatureAndZeroWidthDescriptorAreAccepted) {
  const std::string path = MakeFile("screen-sized.gif", "/usr/bin/convert -size 26x14 gradient:lime-purple");
  std::vector<uint8_t> bytes = ReadFile(path);
  // The unpatched file gives the reference picture, which is checked against giflib first. The two
  // comparisons after the patches then rest on an outside decoder and not just on the reader
  // agreeing with itself.
  const TRgbImage expected = ToRgb(*ReadGif(bytes));
  EXPECT_EQ(FirstDifference(DecodeWithGiflib(path, 26, 14), expected), "");
  // Six characters are copied, without the terminating zero, so the screen descriptor that follows
  // stays as it was.
  std::copy_n("gif89a", 6, bytes.begin());
  EXPECT_EQ(FirstDifference(expected, ToRgb(*ReadGif(bytes))), "");
  // Where the first block would start if there were a global table; it serves just as a hint in
  // the failure message.
  const size_t descriptor = 13 + 3 * (2 << (bytes[10] & 7));
  // The signature and screen descriptor take 13 bytes. A global table follows if bit 7 of the
  // flags is set, with 2 << n entries of three bytes for the low three bits n: n = 7 gives 768
  // bytes, so the first block is at 781.
  size_t at = 13 + (bytes[10] & 0x80 ? 3 * (2 << (bytes[10] & 7)) : 0);
  while (bytes[at] == '!') {
    // Steps over the exclamation mark and the label, then over sub-blocks by their length bytes
    // until a length of zero.
    at += 2;
    while (bytes[at]) at += bytes[at] + 1;
    ++at;
  }
  ASSERT_EQ(bytes[at], ',') << descriptor;
  // After the separator come left and top, two bytes each, so the width is at offsets 5 and 6.
  bytes[at + 5] = bytes[at + 6] = 0;  // width 0: the screen's width
  EXPECT_EQ(FirstDifference(expected, ToRgb(*ReadGif(bytes))), "");
}

TEST(GifReader, TheRegistryOpensGifFilesWithTheReader) {
  RegisterFileFormats();
  // The addresses are compared, so the registry must hand out the very class record of
  // TGIFGraphic. Registration has to run before this lookup and before the picture loads by file
  // name.
  EXPECT_EQ(TFileFormatsList::Instance().FindExt("GIF"), &TGIFGraphic::ClassInfo());
  const std::string path = MakeFile("photo.GIF", "/usr/bin/convert -size 8x8 xc:teal");
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->ClassName(), "TGIFGraphic");
  EXPECT_EQ(picture.Width(), 8);
}

TEST(GifReader, TruncatedDataLeaveIndexZeroRows) {
  const std::string path = MakeFile("long.gif", "/usr/bin/convert -size 64x64 plasma:fractal -seed 5 -colors 200");
  std::vector<uint8_t> bytes = ReadFile(path);
  const TRgbImage whole = ToRgb(*ReadGif(bytes));
  // Drops the last third, which cuts the LZW data in the middle and removes the end code and the
  // trailer.
  bytes.resize(bytes.size() * 2 / 3);
  const auto partial = ReadGif(bytes);
  const TRgbImage cut = ToRgb(*partial);
  ASSERT_EQ(cut.Width, 64);
  // Codes are decoded from the top down, so the first 8 rows, 8 * 64 * 3 = 1536 bytes, cannot be
  // affected by the cut.
  EXPECT_TRUE(std::equal(cut.Rgb.begin(), cut.Rgb.begin() + 64 * 3 * 8, whole.Rgb.begin()));
  const TPaletteEntry zero = partial->GetPalette().at(0);
  // Starts at the last row, which the shortened data do not reach, and compares it pixel by pixel
  // with palette entry 0.
  for (size_t i = cut.Rgb.size() - 64 * 3; i < cut.Rgb.size(); i += 3)
    ASSERT_EQ(std::vector<uint8_t>(cut.Rgb.begin() + i, cut.Rgb.begin() + i + 3),
              (std::vector<uint8_t>{zero.peRed, zero.peGreen, zero.peBlue}));
}

TEST(GifReader, EveryPrefixOfAFileFailsCleanlyOrOpensPartly) {
  const std::string path = MakeFile("prefix.gif", "/usr/bin/convert -size 12x10 gradient:red-blue -interlace GIF");
  const std::vector<uint8_t> bytes = ReadFile(path);
  // Runs from the empty file to one byte short of the whole. An exception of another type than
  // Exception is not caught here and fails the test.
  for (size_t size = 0; size < bytes.size(); ++size) {
    try {
      const auto gif = ReadGif({bytes.begin(), bytes.begin() + size});
      EXPECT_LE(gif->Width(), 12);
    } catch (const Exception&) {
    }
  }
}

TEST(GifReader, BadInputGivesAClearError) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
  };
  // Codes are packed from the low bit up. 0x3C, 0x00 gives 4 (clear) and then 7 in 3 bits. 0x44,
  // 0x01 gives 4, 0 and 5 (end): one pixel for a frame that claims 65535 x 65535, which must end
  // as a read error.
  const TCase cases[] = {
      {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "Not a valid GIF file."},
      // code 7 when the next free code is 6
      {"code beyond the table", OnePixelGif({0x3C, 0x00}, 2, 1), "GIF LZW: invalid opcode."},
      {"short screen descriptor", {'G', 'I', 'F', '8', '7', 'a', 1, 0}, "Erreur de lecture du flux"},
      {"huge frame on little data", OnePixelGif({0x44, 0x01}, 65535, 65535), "Erreur de lecture du flux"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ReadGif(c.Bytes);
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// The comment holds two commas, which must not be taken for image separators. With no image at all
// the load succeeds and leaves an empty bitmap.
TEST(GifReader, ATrailerBeforeAnyImageLeavesAnEmptyBitmap) {
  const std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9',  'a', 5,   0,   5, 0,
                                      0,   0,   0,   '!', 0xFE, 2,   ',', ',', 0, ';'};
  EXPECT_TRUE(ReadGif(bytes)->Empty());
}

TEST(GifLZW, DecodesWithGrowingCodesAndStopsAtTheEndCode) {
  // Codes 4 (clear), 1, 1, 6 (= "1 1") in 3 bits, then 5 (end) in 4 bits, then a byte not to read.
  const uint8_t packed[] = {0x4C, 0x5C, 0xFF};
  const uint8_t* source = packed;
  uint8_t target[8];
  // The filler shows whether the decoder writes beyond the four pixels it should produce.
  std::fill(std::begin(target), std::end(target), 0xEE);
  TGIFLZW decoder(2);
  // Room for 6 pixels and 3 bytes of input are offered, so neither limit stops the decoder before
  // the end code does. The last code takes 4 bits because entry 7, the last that fits in 3, has
  // just been filled.
  decoder.ExpandBlock(source, target, sizeof packed, 6);
  EXPECT_TRUE(decoder.ReachedEndCode());
  EXPECT_EQ(decoder.Produced(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(target, target + 5), (std::vector<uint8_t>{1, 1, 1, 1, 0xEE}));
  // ExpandBlock moves the caller's pointer: four codes of 3 bits and one of 4 use exactly 16 bits,
  // so it stops two bytes on.
  EXPECT_EQ(source, packed + 2);
}

TEST(GifLZW, CodesNamingUndefinedEntriesAreRefused) {
  const std::vector<uint8_t> cases[] = {
      {0xB4, 0x0D},  // clear, then code 6 (the next free code) with no string before it, then 6 again
      {0x36},        // codes 6 and 6 at the start: a string that does not start with a literal
  };
  for (const std::vector<uint8_t>& packed : cases) {
    const uint8_t* source = packed.data();
    uint8_t target[16] = {};
    TGIFLZW decoder(2);
    // A code equal to the next free one means the previous string plus its own first pixel, so it
    // has no meaning until a string has gone before.
    EXPECT_THROW(decoder.ExpandBlock(source, target, packed.size(), sizeof target), Exception);
  }
}

}  // namespace
}  // namespace kolbrix::test
