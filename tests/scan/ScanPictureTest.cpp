#include "scan/ScanPicture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/core/Exceptions.h"
#include "support/TestSupport.h"

namespace kolbrix::scan {
namespace {

using scan::TSaneFrameFormat;
using scan::TSaneFrameKind;
using test::TRgbImage;

// A frame as the device delivers it.
struct TScanFrame {
  TSaneFrameFormat Format;
  std::vector<uint8_t> Data;
};

TScanFrame Frame(TSaneFrameKind kind, int depth, int width, int lines, int bytesPerLine, std::vector<uint8_t> data,
                 bool last = true) {
  return {{kind, last, bytesPerLine, width, lines, depth}, std::move(data)};
}

std::vector<uint8_t> Words(std::initializer_list<uint16_t> samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), std::data(samples), bytes.size());  // in the machine's byte order, as devices send
  return bytes;
}

struct TFramesCase {
  const char* Name;
  std::vector<TScanFrame> Frames;
  formats::TPixelFormat Format;
  TRgbImage Expected;
};
void PrintTo(const TFramesCase& c, std::ostream* out) { *out << c.Name; }

// The picture of the frames, their bytes arriving chunk bytes at a time.
std::unique_ptr<formats::TBitmap> Scanned(const std::vector<TScanFrame>& frames, std::size_t chunk) {
  TScanPicture picture;
  for (const TScanFrame& frame : frames) {
    picture.BeginFrame(frame.Format);
    for (std::size_t at = 0; at < frame.Data.size(); at += chunk)
      picture.Append(frame.Data.data() + at, std::min(chunk, frame.Data.size() - at));
    picture.EndFrame();
  }
  return picture.Finish();
}

class ScanPictureTest : public testing::TestWithParam<TFramesCase> {};

TEST_P(ScanPictureTest, MakesThePictureHoweverTheBytesArrive) {
  const TFramesCase& c = GetParam();
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{4}, std::size_t{1} << 20}) {
    const auto bitmap = Scanned(c.Frames, chunk);
    EXPECT_EQ(bitmap->PixelFormat(), c.Format) << chunk;
    EXPECT_EQ(test::ToRgb(*bitmap), c.Expected) << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ScanPictureTest,
    testing::Values(
        // Set bits are black; the padding byte of each line is skipped.
        TFramesCase{"BlackAndWhite",
                    {Frame(TSaneFrameKind::Gray, 1, 3, 2, 2, {0b10100000, 0xFF, 0b01000000, 0xFF})},
                    formats::pf1bit,
                    {3, 2, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}}},
        TFramesCase{"Grey",
                    {Frame(TSaneFrameKind::Gray, 8, 2, 2, 3, {10, 200, 0, 30, 40, 0})},
                    formats::pf8bit,
                    {2, 2, {10, 10, 10, 200, 200, 200, 30, 30, 30, 40, 40, 40}}},
        TFramesCase{"GreyOf16BitsKeepsHighByte",
                    {Frame(TSaneFrameKind::Gray, 16, 2, 1, 4, Words({0x12FF, 0xAB01}))},
                    formats::pf8bit,
                    {2, 1, {0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}}},
        TFramesCase{"Colour",
                    {Frame(TSaneFrameKind::Rgb, 8, 2, 1, 6, {1, 2, 3, 4, 5, 6})},
                    formats::pf24bit,
                    {2, 1, {1, 2, 3, 4, 5, 6}}},
        TFramesCase{"ColourOf16Bits",
                    {Frame(TSaneFrameKind::Rgb, 16, 1, 1, 6, Words({0x1000, 0x20FF, 0x3080}))},
                    formats::pf24bit,
                    {1, 1, {0x10, 0x20, 0x30}}},
        // A line-art colour scan: one bit per channel.
        TFramesCase{"ColourOfOneBit",
                    {Frame(TSaneFrameKind::Rgb, 1, 2, 1, 1, {0b10001100})},
                    formats::pf24bit,
                    {2, 1, {0, 255, 255, 255, 0, 0}}},
        // Three passes in any order of the channels.
        TFramesCase{
            "ThreePasses",
            {Frame(TSaneFrameKind::Blue, 8, 2, 1, 2, {5, 6}, false),
             Frame(TSaneFrameKind::Red, 8, 2, 1, 2, {1, 2}, false), Frame(TSaneFrameKind::Green, 8, 2, 1, 2, {3, 4})},
            formats::pf24bit,
            {2, 1, {1, 3, 5, 2, 4, 6}}},
        // A hand scanner does not know its height: the rows that arrived count, a partial one not.
        TFramesCase{"UnknownHeight",
                    {Frame(TSaneFrameKind::Gray, 8, 2, -1, 2, {1, 2, 3, 4, 5})},
                    formats::pf8bit,
                    {2, 2, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}}},
        // A device that ends early gives the rows it sent; rows beyond those announced are dropped.
        TFramesCase{"ShortFrame",
                    {Frame(TSaneFrameKind::Gray, 8, 1, 5, 1, {7, 8})},
                    formats::pf8bit,
                    {1, 2, {7, 7, 7, 8, 8, 8}}},
        TFramesCase{
            "LongFrame", {Frame(TSaneFrameKind::Gray, 8, 1, 1, 1, {7, 8, 9})}, formats::pf8bit, {1, 1, {7, 7, 7}}},
        // Past the first rows a bitmap of unknown height is given.
        TFramesCase{"UnknownHeightGrows",
                    {Frame(TSaneFrameKind::Gray, 8, 1, -1, 1, std::vector<uint8_t>(600, 9))},
                    formats::pf8bit,
                    {1, 600, std::vector<uint8_t>(1800, 9)}}),
    [](const testing::TestParamInfo<TFramesCase>& info) { return std::string(info.param.Name); });

TEST(ScanPictureTest, RefusesFramesThatDoNotMakeAPicture) {
  const std::vector<std::vector<TScanFrame>> bad = {
      {},
      {Frame(TSaneFrameKind::Rgb, 8, 4, 1, 6, std::vector<uint8_t>(6))},    // lines shorter than their pixels
      {Frame(TSaneFrameKind::Gray, 12, 1, 1, 2, std::vector<uint8_t>(2))},  // a depth no device sends
      {Frame(TSaneFrameKind::Gray, 8, 2, 3, 2, {})},                        // nothing arrived
      {Frame(TSaneFrameKind::Other, 8, 1, 1, 1, {0})},                      // a compressed frame
      {Frame(TSaneFrameKind::Red, 8, 1, 1, 1, {0}, false)},                 // one pass of three
      {Frame(TSaneFrameKind::Red, 8, 1, 1, 1, {0}, false), Frame(TSaneFrameKind::Green, 8, 2, 1, 2, {0, 0}, false),
       Frame(TSaneFrameKind::Blue, 8, 1, 1, 1, {0})},  // passes of other widths
      {Frame(TSaneFrameKind::Gray, 8, 1, 1, 1, {0}), Frame(TSaneFrameKind::Gray, 8, 1, 1, 1, {0})},
  };
  for (std::size_t i = 0; i < bad.size(); ++i)
    EXPECT_THROW(Scanned(bad[i], 1), formats::EInvalidGraphic) << "case " << i;
}

}  // namespace
}  // namespace kolbrix::scan
