/*
 * Exercises the editable GIF model by building images from frames, colour tables and extensions,
 * writing them out and reading files back. Most tests start from one grey frame and then change
 * it. That image has a local table and no global one, so whatever follows the screen descriptor
 * begins at byte 13, and the fixed offsets in the tests rest on this. Pillow, giftext and
 * ImageMagick serve as outside judges of the written files. Input the reader can live with is
 * expected to leave warnings, the rest to throw GIFException.
 */
#include <gtest/gtest.h>

#include "formats/core/Bitmap.h"
#include "formats/core/Palettes.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifCodec.h"
#include "formats/gif/GifTestHelpers.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// Keeps the warning texts in the order they arrive. The handler captures this, so the collector
// must stay at its address for as long as the image may report.
struct TWarnings {
  std::vector<std::string> Texts;
  void Attach(TGIFImage& gif) {
    gif.WarningHandler = [this](std::string_view, TGIFSeverity, const std::string& text) { Texts.push_back(text); };
  }
};

// An image with one frame of the given size and a local table of count grey entries.
std::unique_ptr<TGIFImage> GreyFrameImage(int width, int height, int count) {
  // The pixels run diagonally through the table and need not use all of it: a 3 x 2 frame with 20
  // greys uses entries 0 to 3. The frame is built with a pointer to its image first, and ownership
  // passes to the image at the end.
  auto gif = std::make_unique<TGIFImage>();
  auto frame = std::make_unique<TGIFSubImage>(gif.get());
  frame->SetSize(width, height);
  frame->ColorMap().ImportPalette(GreyPalette(count));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame->SetPixel(x, y, static_cast<uint8_t>((x + y) % count));
  gif->Add(std::move(frame));
  return gif;
}

// The range must lie inside bytes, as nothing here checks it.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return {bytes.begin() + from, bytes.begin() + from + count};
}

TEST(GifModel, AnImageWithoutFramesCannotBeWritten) {
  TGIFImage gif;
  TMemoryStream stream;
  EXPECT_THROW(gif.SaveToStream(stream), GIFException);
}

TEST(GifModel, TablesArePaddedToAPowerOfTwo) {
  const auto gif = GreyFrameImage(3, 2, 20);
  const std::vector<uint8_t> file = GifBytes(*gif);
  // The top bit is clear, so there is no global table. The local flags, 9 bytes into the frame
  // descriptor, hold 0x80 for a table plus 4 for 2^5 = 32 entries; the 20 colours start at 23 and
  // the 12 missing ones are written as zeros.
  EXPECT_EQ(file[10], 0x44);  // depth 5
  EXPECT_EQ(file[13 + 9], 0x84);
  EXPECT_EQ(Slice(file, 23 + 20 * 3, 12 * 3), std::vector<uint8_t>(36, 0));
  EXPECT_EQ(file[23 + 32 * 3], 5);  // minimum code size
  EXPECT_EQ(DecodeIndicesWithPil(SaveGif(*gif, "padded.gif")).Indices, gif->Images()[0].Data());
}

TEST(GifModel, TheVersionFollowsSortedTablesAndExtensions) {
  auto gif = GreyFrameImage(2, 2, 4);
  const std::vector<uint8_t> plain = GifBytes(*gif);
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + 6), "GIF87a");
  gif->Header().SetAspectRatio(49);  // the header's own fields do not count
  EXPECT_EQ(GifBytes(*gif)[4], '7');
  gif->Images()[0].ColorMap().SetSorted(true);
  EXPECT_EQ(GifBytes(*gif)[4], '9');
  // 0x80 for a local table, 0x20 for sorted and 1 for four entries.
  EXPECT_EQ(GifBytes(*gif)[13 + 9], 0xA1);
  gif->Images()[0].ColorMap().SetSorted(false);
  gif->Images()[0].Extensions().Add(std::make_unique<TGIFCommentExtension>(gif->Images()[0]));
  EXPECT_EQ(GifBytes(*gif)[4], '9');
}

TEST(GifModel, ExtensionsWriteTheirExactBytes) {
  auto gif = GreyFrameImage(1, 1, 2);
  TGIFSubImage& frame = gif->Images()[0];
  auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
  loop->Loops = 0x0102;
  // The frame takes ownership below; the reference lets the test change the same extension later.
  TGIFAppExtNSLoop& loopRef = *loop;
  frame.Extensions().Add(std::move(loop));
  auto comment = std::make_unique<TGIFCommentExtension>(frame);
  // 300 characters split into blocks of 255 and 45. The empty second text must write nothing,
  // since a zero length would end the extension early; the frame's ',' therefore follows the
  // terminator at once.
  comment->Text = {std::string(300, 'c'), ""};
  frame.Extensions().Add(std::move(comment));

  std::vector<uint8_t> expected = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S',  'C',  'A', 'P',
                                   'E',  '2',  '.',  '0', 3,   1,   0x02, 0x01, 0};
  std::vector<uint8_t> file = GifBytes(*gif);
  EXPECT_EQ(Slice(file, 13, expected.size()), expected);
  const size_t at = 13 + expected.size();
  EXPECT_EQ(file[at + 2], 255);
  EXPECT_EQ(file[at + 3 + 255], 45);
  EXPECT_EQ(file[at + 3 + 255 + 1 + 45], 0);
  EXPECT_EQ(file[at + 3 + 255 + 1 + 45 + 1], ',');

  loopRef.BufferSize = 0x01020304;
  file = GifBytes(*gif);
  const std::vector<uint8_t> buffered = {3, 1, 2, 1, 5, 2, 4, 3, 2, 1, 0};
  // 27 is 13 plus the 14 bytes of the extension's introducer, label, length and name. The loop
  // count is unchanged, and a set buffer size adds a second block of 5 bytes: its id 2 and the
  // value, low byte first.
  EXPECT_EQ(Slice(file, 27, buffered.size()), buffered);
  EXPECT_EQ(test::Run("giftext '" + SaveGif(*gif, "extensions.gif") + "' >/dev/null"), 0);
}

TEST(GifModel, SortByUsageOrdersByCountDropsUnusedAndRemapsPixels) {
  auto gif = GreyFrameImage(11, 1, 4);
  TGIFSubImage& frame = gif->Images()[0];
  const std::vector<uint8_t> pixels = {0, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3};  // counts 1, 5, 0, 5
  frame.Data() = pixels;
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  control->SetTransparentColorIndex(3);
  frame.Extensions().Add(std::move(control));
  frame.ColorMap().SortByUsage();
  ASSERT_EQ(frame.ColorMap().Count(), 3);
  EXPECT_TRUE(frame.ColorMap().Sorted());
  // Entries 1 and 3 tie at five pixels, and here the higher index comes first. So 3 becomes 0, 1
  // stays, 0 becomes 2 and the unused 2 is dropped; pixels and the transparent index must follow
  // the same mapping.
  EXPECT_EQ(frame.ColorMap().Colors(0), PaletteColor(GreyPalette(4)[3]));
  EXPECT_EQ(frame.ColorMap().Colors(1), PaletteColor(GreyPalette(4)[1]));
  EXPECT_EQ(frame.ColorMap().Colors(2), PaletteColor(GreyPalette(4)[0]));
  EXPECT_EQ(frame.Data(), (std::vector<uint8_t>{2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(frame.GraphicControlExtension()->TransparentColorIndex(), 0);
}

TEST(GifModel, ColourTablesCheckTheirBounds) {
  TGIFImage gif;
  TWarnings warnings;
  warnings.Attach(gif);
  TGIFGlobalColorMap& map = gif.GlobalColorMap();
  EXPECT_EQ(map.BitsPerPixel(), 0);
  EXPECT_THROW(map.Color(0), GIFException);
  map.Add({1, 2, 3});
  EXPECT_EQ(map.BitsPerPixel(), 1);
  EXPECT_EQ(map.Capacity(), 16);
  // With at least one entry, an index out of range warns and yields the first colour. On the empty
  // table above there is nothing to fall back on, so it warned and then threw, which makes two
  // warnings in all.
  EXPECT_EQ(map.Color(7), (TGIFColor{1, 2, 3}));
  EXPECT_EQ(warnings.Texts, (std::vector<std::string>{"Invalid color index", "Invalid color index"}));
  EXPECT_THROW(map.Delete(1), GIFException);
  // Brings the table to 17 entries, one more than 16, so both the capacity and the bit depth must
  // step up.
  for (int i = 1; i < 17; ++i) map.Add({static_cast<uint8_t>(i), 0, 0});
  EXPECT_EQ(map.Capacity(), 32);
  EXPECT_EQ(map.BitsPerPixel(), 5);
  // Entry 5 already holds this colour, so its index comes back and the table does not grow. The
  // loop below relies on that to end at exactly 256 entries, the most a table can hold.
  EXPECT_EQ(map.AddUnique({5, 0, 0}), 5);
  for (int i = 17; i < 256; ++i) map.Add({static_cast<uint8_t>(i), 1, 0});
  EXPECT_EQ(map.BitsPerPixel(), 8);
  try {
    map.Add({0, 0, 9});
    FAIL() << "no overflow";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
}

TEST(GifModel, FramesGuardTheirPixelsAndGrowTheScreen) {
  auto gif = GreyFrameImage(4, 3, 2);
  TWarnings warnings;
  warnings.Attach(*gif);
  TGIFSubImage& frame = gif->Images()[0];
  EXPECT_THROW(frame.Pixel(4, 0), GIFException);
  EXPECT_THROW(frame.SetPixel(0, -1, 0), GIFException);
  // Narrowing the screen below its 4-pixel frame is refused, while moving or widening a frame
  // stretches the screen instead: 2 + 5 = 7. The two frame changes together leave a single
  // warning.
  EXPECT_THROW(gif->SetWidth(3), GIFException);
  frame.SetLeft(2);
  frame.SetWidth(5);
  EXPECT_EQ(gif->Width(), 7);
  EXPECT_EQ(warnings.Texts, (std::vector<std::string>{"Image width too small for contained frames",
                                                      "Image exceeds Logical Screen size"}));
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  // The table has entries 0 and 1, so index 2 is not taken and 0 is read back.
  control->SetTransparentColorIndex(2);
  EXPECT_EQ(control->TransparentColorIndex(), 0);
  TGIFSubImage empty(gif.get());
  EXPECT_THROW(empty.Pixel(0, 0), GIFException);
}

TEST(GifModel, FilesFromOtherProgramsSurviveAReadAndWrite) {
  const std::string source = TempPath("animated.gif");
  ASSERT_EQ(test::Run("/usr/bin/python3 -c \"from PIL import Image, ImageDraw\n"
                      "frames = []\n"
                      "for i in range(3):\n"
                      "  im = Image.new('RGB', (30, 20), (40 * i, 90, 200 - 50 * i))\n"
                      "  ImageDraw.Draw(im).rectangle((i * 5, 2, i * 5 + 9, 15), fill=(255, 255, 0))\n"
                      "  frames.append(im.quantize(8 + i))\n"
                      "frames[0].save('" +
                      source +
                      "', save_all=True, append_images=frames[1:], loop=0, "
                      "duration=[50, 70, 90], comment=b'made, here', interlace=True)\""),
            0);
  TGIFImage gif;
  TWarnings warnings;
  warnings.Attach(gif);
  TMemoryStream stream(ReadFile(source));
  gif.LoadFromStream(stream);
  EXPECT_EQ(warnings.Texts, std::vector<std::string>{});
  ASSERT_EQ(gif.Images().Count(), 3);
  EXPECT_EQ(gif.Width(), 30);
  const std::string copy = SaveGif(gif, "animated-copy.gif");
  // Coalescing draws each frame over the ones before it, so the checksums compare what a viewer
  // sees and not how the files are encoded.
  const std::string frames = " -coalesce -alpha off -depth 8 rgb:- | md5sum";
  EXPECT_EQ(Output("/usr/bin/convert '" + copy + "'" + frames), Output("/usr/bin/convert '" + source + "'" + frames));
  EXPECT_EQ(Output("giftext '" + copy + "' | grep -c 'Image #'"), "3\n");
  EXPECT_EQ(FirstDifference(DecodeFirstImageWithPil(source), FrameRgb(gif.Images()[0])), "");
}

TEST(GifModel, ReadingReportsBadInput) {
  const std::vector<uint8_t> good = GifBytes(*GreyFrameImage(5, 4, 4));
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Error;  // nullptr: reads, with Warning
    const char* Warning;
  };
  std::vector<uint8_t> noTrailer(good.begin(), good.end() - 1);
  std::vector<uint8_t> unknownExtension = good;
  // Byte 13 is where the frame descriptor would start, so the reader meets the extension before
  // any frame.
  unknownExtension.insert(unknownExtension.begin() + 13, {0x21, 0x55, 0});
  std::vector<uint8_t> shortApplication = good;
  // The block is well formed except for its length: 5 bytes where an application extension has 11.
  shortApplication.insert(shortApplication.begin() + 13, {0x21, 0xFF, 5, 'A', 'B', 'C', 'D', 'E', 0});
  std::vector<uint8_t> zeroWidth = good;
  // Low byte of the frame's width; the high byte is already 0 for a width of 5.
  zeroWidth[13 + 5] = 0;
  std::vector<uint8_t> strayBlock = good;
  strayBlock.insert(strayBlock.end() - 1, 'x');
  const TCase cases[] = {
      {"signature", {'G', 'I', 'T', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Invalid GIF signature", nullptr},
      {"short header", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, "Premature end of data", nullptr},
      {"unknown extension", unknownExtension, "Unknown extension type", nullptr},
      {"short application block", shortApplication, "Unsupported Application Extension block size", nullptr},
      {"no trailer", noTrailer, nullptr, "Invalid Image trailer"},
      {"zero width", zeroWidth, nullptr, "Image exceeds Logical Screen size"},
      {"stray block", strayBlock, nullptr, "Unknown GIF block type"},
      {"cut data", {good.begin(), good.end() - 6}, nullptr, "Premature end of data"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage gif;
    TWarnings warnings;
    warnings.Attach(gif);
    TMemoryStream stream(c.Bytes);
    try {
      gif.LoadFromStream(stream);
      // Reached when loading did not throw, so the case must be one that expects a warning. Other
      // warnings may stand beside the expected one.
      EXPECT_EQ(c.Error, nullptr);
      ASSERT_NE(c.Warning, nullptr);
      EXPECT_NE(std::find(warnings.Texts.begin(), warnings.Texts.end(), c.Warning), warnings.Texts.end());
    } catch (const GIFException& e) {
      ASSERT_NE(c.Error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.Error);
      // A failed load must put the stream back where it began, so that a caller can try something
      // else with it.
      EXPECT_EQ(stream.Position(), 0);
    }
  }
}

TEST(GifModel, EveryPrefixReadsOrFailsCleanly) {
  auto gif = GreyFrameImage(9, 7, 16);
  gif->Images()[0].Extensions().Add(std::make_unique<TGIFAppExtNSLoop>(gif->Images()[0]));
  const std::vector<uint8_t> bytes = GifBytes(*gif);
  for (size_t size = 0; size < bytes.size(); ++size) {
    TGIFImage read;
    TMemoryStream stream(bytes.data(), size);
    try {
      read.LoadFromStream(stream);
    } catch (const GIFException&) {
    }
  }
}

TEST(GifModel, AssignCopiesAnotherImageAndTheClipboardHoldsTheStream) {
  auto gif = GreyFrameImage(6, 5, 8);
  gif->SetPaletteReduction(prOctreeSystem);
  gif->SetPaletteBits(3);
  TGIFImage copy;
  copy.Assign(*gif);
  EXPECT_EQ(GifBytes(copy), GifBytes(*gif));
  EXPECT_EQ(copy.PaletteReduction(), prOctreeSystem);
  // The reduction mode is carried over by Assign, but the 3 palette bits set above are not.
  EXPECT_EQ(copy.PaletteBits(), 8);

  uint16_t format = 0;
  std::vector<uint8_t> data;
  TPalette palette;
  gif->SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_GIF());
  TGIFImage pasted;
  pasted.LoadFromClipboardFormat(format, data, palette);
  EXPECT_EQ(GifBytes(pasted), GifBytes(*gif));
  // The same data under a different format number must be refused, so the format decides and not
  // the content.
  EXPECT_THROW(pasted.LoadFromClipboardFormat(12345, data, palette), GIFException);

  TBitmap drawn;
  drawn.Assign(*gif);
  EXPECT_EQ(FirstDifference(FrameRgb(gif->Images()[0]), ToRgb(drawn)), "");
}

}  // namespace
}  // namespace kolbrix::test
