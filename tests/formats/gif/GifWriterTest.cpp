/*
 * Checks what TGIFImage writes at three levels: exact bytes, the LZW codes read back by ReadCodes,
 * and the picture that ImageMagick, PIL and giflib decode. Bitmaps come mostly from the colour
 * functions of the helpers, go into the image through Assign, where colours are reduced if needed,
 * and leave through SaveToStream. Reduction and dithering settings must therefore be made before
 * Assign. Some tests take the palette builder, the ditherer and the colour lookup on their own,
 * and the last one runs the converter program and expects the same bytes.
 */
#include <gtest/gtest.h>

#include <set>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Palettes.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifEncoder.h"
#include "formats/gif/GifReader.h"
#include "formats/gif/GifTestHelpers.h"
#include "formats/tiff/TiffWriter.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// The program's save command.
std::unique_ptr<TGIFImage> SaveCommandGif(const TBitmap& bitmap) {
  // Assign converts the bitmap with the settings in force at that moment, so both are set first.
  auto gif = std::make_unique<TGIFImage>();
  gif->SetPaletteReduction(prOctreeSystem);
  gif->SetDitherKind(dkFloydSteinberg);
  gif->Assign(bitmap);
  return gif;
}

// Reads the codes of one frame's image data, with the decoder's widths.
std::vector<int> ReadCodes(const std::vector<uint8_t>& file, size_t dataStart) {
  // dataStart is the offset of the minimum code size, the byte just before the first sub-block.
  // With 8 there, clear is 256, end is 257 and the first string gets 258.
  const int minimumCodeSize = file.at(dataStart);
  std::vector<uint8_t> packed;
  // Joins the sub-blocks without their length bytes, because a code may run across the border
  // between two of them. at() throws if the closing zero is missing.
  for (size_t at = dataStart + 1; file.at(at) != 0; at += file[at] + 1)
    packed.insert(packed.end(), file.begin() + at + 1, file.begin() + at + 1 + file[at]);
  const int clear = 1 << minimumCodeSize;
  std::vector<int> codes;
  int width = minimumCodeSize + 1, nextFree = clear + 2;
  bool first = true;
  uint32_t buffer = 0;
  int bits = 0;
  for (uint8_t byte : packed) {
    // New bytes go in above the bits still waiting. Fewer than 12 bits can be left over, so at
    // most 19 are in use and 32 are enough.
    buffer |= static_cast<uint32_t>(byte) << bits;
    bits += 8;
    while (bits >= width) {
      const int code = static_cast<int>(buffer & ((1u << width) - 1));
      buffer >>= width;
      bits -= width;
      codes.push_back(code);
      // Padding bits after the end code are dropped.
      if (code == clear + 1) return codes;
      if (code == clear) {
        width = minimumCodeSize + 1;
        nextFree = clear + 2;
        first = true;
        continue;
      }
      // The first code after a clear has no predecessor to extend, so it adds no string.
      if (first) {
        first = false;
        continue;
      }
      if (nextFree < 4096) {
        // The width grows once the last number that fits has been given out: after string 511 in 9
        // bits the next one is 512, which needs 10. Codes never go beyond 12 bits, and a table
        // with 4096 entries takes no more strings.
        if (nextFree == (1 << width) - 1 && width < 12) ++width;
        ++nextFree;
      }
    }
  }
  return codes;
}

TEST(GifWriter, CaptureSavedAsTheSaveCommandDoesHasTheDocumentedLayout) {
  const auto bitmap = ScreenLikeBitmap(211, 97);
  const auto gif = SaveCommandGif(*bitmap);
  const std::vector<uint8_t> file = GifBytes(*gif);

  // Header and screen take 13 bytes, the frame descriptor 10 and the local table 768, so the
  // offsets used below are inside the file.
  ASSERT_GT(file.size(), 13u + 10 + 768 + 3);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
  // In 0x77 bit 7 is clear, so there is no global table. In the descriptor's 0x87 that bit is set
  // and the low bits 7 stand for 2 << 7 = 256 local entries.
  const uint8_t screen[7] = {211, 0, 97, 0, 0x77, 0, 0};
  EXPECT_TRUE(std::equal(screen, screen + 7, file.begin() + 6));
  const uint8_t descriptor[10] = {0x2C, 0, 0, 0, 0, 211, 0, 97, 0, 0x87};
  EXPECT_TRUE(std::equal(descriptor, descriptor + 10, file.begin() + 13));
  const TPalette& system = SystemColors20();
  for (int i = 0; i < 20; ++i) {
    // The system colours lie at both ends of the table: 0 to 9 keep their numbers, and 10 to 19 go
    // to 246 to 255.
    const int entry = i < 10 ? i : 236 + i;
    const size_t at = 23 + 3 * entry;
    EXPECT_EQ(file[at], system[i].peRed) << entry;
    EXPECT_EQ(file[at + 1], system[i].peGreen) << entry;
    EXPECT_EQ(file[at + 2], system[i].peBlue) << entry;
  }
  // The minimum code size is at 791; the byte after it is the length of the first sub-block, so
  // the packed codes begin at data + 2.
  const size_t data = 23 + 768;
  EXPECT_EQ(file[data], 8);
  EXPECT_EQ(ReadCodes(file, data).front(), 256);
  EXPECT_EQ(file[data + 2], 0x00);  // 256 in 9 bits: eight zero bits, then a one
  EXPECT_EQ(file[data + 3] & 1, 1);
  EXPECT_EQ(file.back(), ';');
}

TEST(GifWriter, WrittenFilesDecodeToTheChosenIndicesAndPaletteEverywhere) {
  const auto bitmap = ScreenLikeBitmap(173, 89);
  const auto gif = SaveCommandGif(*bitmap);
  const std::string path = SaveGif(*gif, "screen.gif");
  const TGIFSubImage& frame = gif->Images()[0];
  const TRgbImage expected = FrameRgb(frame);

  // These programs just have to accept the file; the decoders below compare its contents.
  EXPECT_EQ(test::Run("giftext '" + path + "' >/dev/null"), 0);
  if (HaveCommand("gifsicle")) {
    EXPECT_EQ(test::Run("gifsicle --info '" + path + "' >/dev/null"), 0);
  }
  EXPECT_EQ(FirstDifference(expected, DecodeWithImageMagick(path)), "");
  EXPECT_EQ(FirstDifference(expected, DecodeWithGiflib(path, 173, 89)), "");
  const TPilIndexed pil = DecodeIndicesWithPil(path);
  // Indices are compared besides colours, since two table entries of the same colour would look
  // alike in RGB.
  EXPECT_EQ(pil.Indices, frame.Data());
  std::vector<uint8_t> table;
  for (const TGIFColor& c : frame.ColorMap().Entries()) table.insert(table.end(), {c.Red, c.Green, c.Blue});
  EXPECT_EQ(std::vector<uint8_t>(pil.Palette.begin(), pil.Palette.begin() + 768), table);
}

TEST(GifWriter, EveryReductionAndDithererGivesAFileTheOraclesDecodeAsMeant) {
  const auto bitmap = ScreenLikeBitmap(45, 23);
  const TPalette custom = {{10, 20, 30, 0}, {200, 100, 50, 0}, {255, 255, 255, 0}};
  // The loops count through the enumerators, so these must stay consecutive between the first and
  // last names used here.
  for (int reduction = prSystem20; reduction <= prCustom; ++reduction)
    for (int dither = dkNearest; dither <= dkBurkes; ++dither) {
      SCOPED_TRACE("reduction " + std::to_string(reduction) + " dither " + std::to_string(dither));
      const auto reduced = ReduceToPalette(*bitmap, static_cast<TPaletteReduction>(reduction),
                                           static_cast<TDitherKind>(dither), &custom, 4);
      ASSERT_EQ(reduced->PixelFormat(), pf8bit);
      // The palette is filled up to 256 entries, even for the three custom colours.
      ASSERT_EQ(reduced->GetPalette().size(), 256u);
      TGIFImage gif;
      gif.Assign(*reduced);
      const std::string path = SaveGif(gif, "reduced.gif");
      // The reduced bitmap is the reference, so this judges the writing of the file and not how
      // close the reduction comes to the source.
      EXPECT_EQ(FirstDifference(ToRgb(*reduced), DecodeWithImageMagick(path)), "");
    }
}

TEST(GifWriter, NoReductionImportsUpTo256ColoursAndRefusesMore) {
  TGIFImage gif;
  gif.SetPaletteReduction(prNone);
  // 16 x 16 pixels, all of different colours, fill the table exactly. The second bitmap has 17 *
  // 16 = 272 colours, too many for it.
  const auto few = MakeBitmap24(16, 16, [](int x, int y) { return RGB(x * 16, y * 16, 7); });
  gif.Assign(*few);
  EXPECT_EQ(gif.Images()[0].ColorMap().Count(), 256);
  EXPECT_EQ(FirstDifference(ToRgb(*few), DecodeWithImageMagick(SaveGif(gif, "none.gif"))), "");
  const auto many = MakeBitmap24(17, 16, [](int x, int y) { return RGB(x * 15, y * 16, 7); });
  EXPECT_THROW(gif.Assign(*many), GIFException);
  // The failed Assign also drops the picture that the image held before.
  EXPECT_TRUE(gif.Empty());
}

TEST(GifWriter, UpTo236ColoursArePresentExactlyInTheOctreePalette) {
  std::vector<TColor> colors;
  // The blue part 255 - i differs for each i, so these are 236 distinct colours: 256 entries less
  // the 20 system colours.
  for (int i = 0; i < 236; ++i) colors.push_back(RGB(i * 37 % 256, i * 91 % 256, 255 - i));
  // 59 * 40 = 2360 pixels, so each colour occurs exactly ten times.
  const auto bitmap = MakeBitmap24(59, 40, [&colors](int x, int y) { return colors[(x + 59 * y) % 236]; });
  const TPalette palette = BuildOctreePalette(*bitmap, 256, 8, true);
  ASSERT_EQ(palette.size(), 256u);
  std::set<TColor> present;
  // Entries 10 to 245 are those between the two halves of the system colours.
  for (int i = 10; i < 246; ++i) present.insert(PaletteColor(palette[i]));
  for (TColor c : colors) EXPECT_TRUE(present.count(c)) << std::hex << c;
  // Exact colours need no dithering: every pixel keeps its colour.
  const auto gif = SaveCommandGif(*bitmap);
  EXPECT_EQ(FirstDifference(ToRgb(*bitmap), FrameRgb(gif->Images()[0])), "");
}

TEST(GifWriter, FloydSteinbergDiffusesSerpentineWithTheStatedRounding) {
  // Grey 128 against black and white; the indices follow from the weights 7, 3, 5, 1 / 16.
  const auto grey = MakeBitmap24(3, 2, [](int, int) { return RGB(128, 128, 128); });
  const TPalette blackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // Top row: 128 is nearer 255, giving 1 and an error of -127. 7/16 of it brings the next pixel to
  // about 72, giving 0, and that error lifts the third to about 160, giving 1. With the errors
  // from above, the lower row has about 103 at the right, then 170, then 65, giving 0, 1, 0.
  const auto reduced = ReduceToPalette(*grey, prCustom, dkFloydSteinberg, &blackWhite, 8);
  // Three bytes are taken because a scan line may be padded beyond the width.
  const std::vector<uint8_t> top(reduced->ScanLine(0), reduced->ScanLine(0) + 3);
  const std::vector<uint8_t> bottom(reduced->ScanLine(1), reduced->ScanLine(1) + 3);
  EXPECT_EQ(top, (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(bottom, (std::vector<uint8_t>{0, 1, 0}));
}

TEST(GifWriter, ColoursOfOneCacheCellShareTheEntryFoundForTheFirst) {
  const TPalette palette = {{8, 8, 8, 0}, {15, 15, 15, 0}, {200, 0, 0, 0}};
  TFastColorLookup lookup(palette);
  // Entry 1 is an exact match and still loses. The values 8 to 15 differ in their low three bits
  // only, so they fall into one cell.
  EXPECT_EQ(lookup.Lookup(15, 15, 15), 0);  // the cell of (8, 8, 8) was claimed by entry 0
  EXPECT_EQ(lookup.Lookup(190, 2, 3), 2);
  EXPECT_EQ(lookup.Lookup(185, 7, 0), 2);  // same cell as (190, 2, 3)
}

TEST(GifWriter, IndexedBitmapsKeepTheirOwnPalette) {
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit}) {
    SCOPED_TRACE(format);
    TBitmap bitmap(37, 11, format);
    // 2, 16 or 256 colours.
    const int colors = 1 << TBitmap::BitsPerPixel(format);
    TPalette palette;
    for (int i = 0; i < colors; ++i)
      palette.push_back({static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), 77, 0});
    // The palette must be in place before pixels are set by colour. Its green values all differ,
    // so each colour belongs to exactly one entry.
    bitmap.SetPalette(palette);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x) bitmap.SetPixelColor(x, y, PaletteColor(palette[(x * 5 + y) % colors]));
    TGIFImage gif;
    gif.SetDitherKind(dkFloydSteinberg);
    gif.Assign(bitmap);
    const TGIFSubImage& frame = gif.Images()[0];
    // The table takes over the bitmap's own count, and the dithering that was asked for leaves the
    // pixels unchanged.
    ASSERT_EQ(frame.ColorMap().Count(), colors);
    for (int i = 0; i < colors; ++i) EXPECT_EQ(frame.ColorMap().Colors(i), PaletteColor(palette[i]));
    EXPECT_EQ(FirstDifference(ToRgb(bitmap), DecodeWithImageMagick(SaveGif(gif, "indexed.gif"))), "");
  }
}

TEST(GifWriter, ATransparentBitmapGetsABlackEntryAndAGraphicControlExtension) {
  // The left five columns carry the transparent colour; elsewhere blue is 0, so no other pixel can
  // match it.
  auto bitmap = MakeBitmap24(20, 10, [](int x, int y) { return x < 5 ? RGB(255, 0, 255) : RGB(x * 10, y * 20, 0); });
  bitmap->SetTransparentColor(RGB(255, 0, 255));
  bitmap->SetTransparent(true);
  TGIFImage gif;
  gif.SetPaletteReduction(prNone);
  gif.Assign(*bitmap);
  const TGIFSubImage& frame = gif.Images()[0];
  ASSERT_NE(frame.GraphicControlExtension(), nullptr);
  const int transparent = frame.GraphicControlExtension()->TransparentColorIndex();
  // The entry for transparent pixels comes last, behind the imported colours.
  EXPECT_EQ(transparent, frame.ColorMap().Count() - 1);
  EXPECT_EQ(frame.ColorMap().Colors(transparent), clBlack);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(frame.Pixel(2, y), transparent);
  const std::vector<uint8_t> file = GifBytes(gif);
  // The graphic control extension belongs to version 89a; frames without one are written as GIF87a
  // in the other tests.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
  const std::string path = SaveGif(gif, "transparent.gif");
  EXPECT_EQ(
      Output("/usr/bin/python3 -c \"from PIL import Image; print(Image.open('" + path + "').info['transparency'])\""),
      std::to_string(transparent) + "\n");
}

TEST(GifWriter, AFullTableStaysOpaque) {
  auto bitmap = MakeBitmap24(16, 16, [](int x, int y) { return RGB(x * 16 + 1, y * 16 + 1, 9); });
  bitmap->SetTransparent(true);
  TGIFImage gif;
  gif.SetPaletteReduction(prNone);
  gif.Assign(*bitmap);
  // All 256 entries are taken by different colours, leaving none for transparency. The picture is
  // then kept without the extension and no error is raised.
  EXPECT_EQ(gif.Images()[0].ColorMap().Count(), 256);
  EXPECT_EQ(gif.Images()[0].GraphicControlExtension(), nullptr);
}

TEST(GifWriter, OnePixelFrameIsClearPixelEnd) {
  TBitmap bitmap(1, 1, pf8bit);
  bitmap.SetPalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
  TGIFImage gif;
  gif.Assign(bitmap);
  // The local table has two entries, and the minimum code size is still 2, the least that GIF
  // allows. Packed from the low bit, 0x44 holds 4 and 0 and the two low bits of 5; the third bit
  // of 5 is the 1 in 0x01.
  const std::vector<uint8_t> expected = {'G',  'I', 'F',  '8',  '7', 'a', 1, 0, 1, 0,    0x00, 0, 0,           // screen
                                         0x2C, 0,   0,    0,    0,   1,   0, 1, 0, 0x80, 1,    2, 3, 4, 5, 6,  // frame
                                         2,    2,   0x44, 0x01, 0,   ';'};  // codes 4, 0, 5 in 3 bits
  EXPECT_EQ(GifBytes(gif), expected);
}

TEST(GifWriter, TheTableIsClearedBeforeCode4095AndRestartsAtNineBits) {
  // 128 * 96 = 12288 noisy pixels seldom repeat a string, which fills the code table several times
  // over.
  TBitmap bitmap(128, 96, pf8bit);
  bitmap.SetPalette(GreyPalette(256));
  uint32_t state = 1;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 128; ++x) {
      // Unsigned arithmetic wraps at 32 bits, so the noise is the same in each run.
      state = state * 134775813 + 1;
      bitmap.ScanLine(y)[x] = static_cast<uint8_t>(state >> 24);
    }
  TGIFImage gif;
  gif.Assign(bitmap);
  const std::vector<uint8_t> file = GifBytes(gif);
  const std::vector<int> codes = ReadCodes(file, 23 + 768);
  std::vector<size_t> clears;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == 256) clears.push_back(i);
  ASSERT_GE(clears.size(), 3u);
  EXPECT_EQ(clears[0], 0u);
  // 1 + 3837 + 1 = 3839 positions from one clear code to the next. ReadCodes goes back to 9 bits
  // at a clear, so a writer that kept the old width would yield wrong codes here.
  EXPECT_EQ(clears[1] - clears[0], 1u + (4095 - 258) + 1);  // the first pixel, one code per string, one more
  EXPECT_EQ(codes.back(), 257);
  const std::string path = SaveGif(gif, "noise.gif");
  EXPECT_EQ(DecodeIndicesWithPil(path).Indices, gif.Images()[0].Data());
  EXPECT_EQ(FirstDifference(ToRgb(bitmap), DecodeWithGiflib(path, 128, 96)), "");
}

TEST(GifWriter, InterlacedFramesWithoutLocalTableAreWrittenInFourPasses) {
  TGIFImage gif;
  // The colours go into the global table and the frame gets none of its own.
  gif.GlobalColorMap().ImportPalette(GreyPalette(16));
  auto frame = std::make_unique<TGIFSubImage>(&gif);
  // 13 rows give work to all four passes: 0 and 8, then 4 and 12, then 2, 6 and 10, then the six
  // odd rows. No two rows have the same pattern, so a row in the wrong place is noticed.
  frame->SetSize(7, 13);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 7; ++x) frame->SetPixel(x, y, static_cast<uint8_t>((x + 3 * y) % 16));
  frame->SetInterlaced(true);
  // The image takes over the frame, so from here on it is reached through Images().
  gif.Add(std::move(frame));
  const std::string path = SaveGif(gif, "interlaced.gif");
  // Confirms that the file is marked as interlaced, since a plain one would pass the comparison
  // below as well.
  EXPECT_NE(Output("giftext '" + path + "'").find("Image is Interlaced"), std::string::npos);
  EXPECT_EQ(DecodeIndicesWithPil(path).Indices, gif.Images()[0].Data());
}

TEST(GifWriter, PixelsOutsideTheTableAreRefused) {
  TBitmap bitmap(4, 4, pf8bit);
  bitmap.SetPalette({{0, 0, 0, 0}, {9, 9, 9, 0}, {255, 255, 255, 0}});
  // Writes the index straight into the row, past any search by colour; the palette has three
  // entries.
  bitmap.ScanLine(2)[3] = 7;
  TGIFImage gif;
  // Assign accepts the stray index; the refusal comes when the frame is written.
  gif.Assign(bitmap);
  TMemoryStream stream;
  try {
    gif.SaveToStream(stream);
    FAIL() << "saved";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
}

TEST(GifWriter, TheConverterWritesWhatTheSaveCommandWrites) {
  const auto bitmap = ScreenLikeBitmap(64, 40);
  const std::string input = TempPath("convert-in.tif"), output = TempPath("convert-out.gif");
  SaveGraphicAsTiff(input, *bitmap);
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " '" + input + "' '" + output + "'"), 0);
  // The bytes must be identical, so the detour through a TIFF file may not change a single pixel.
  EXPECT_EQ(ReadFile(output), GifBytes(*SaveCommandGif(*bitmap)));

  ASSERT_EQ(
      test::Run(std::string(KOLBRIX_CONVERT) + " --gif-reduction 4 --gif-dither 0 '" + input + "' '" + output + "'"),
      0);
  // Dithering stays at its default here, which is what option value 0 has to match.
  TGIFImage monochrome;
  monochrome.SetPaletteReduction(prMonochrome);
  monochrome.Assign(*bitmap);
  EXPECT_EQ(ReadFile(output), GifBytes(monochrome));
  // An unknown dither number must end the converter with exit code 2.
  EXPECT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " --gif-dither 7 '" + input + "' '" + output + "' 2>/dev/null"),
            2);
}

}  // namespace
}  // namespace kolbrix::test
