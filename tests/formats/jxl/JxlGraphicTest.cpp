// JPEG XL files as cjxl writes them, decoded beside djxl and the pictures they were made from.
#include <gtest/gtest.h>

#include <string>

#include "formats/DecodedPictureChecks.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/jxl/JxlGraphic.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// cjxl takes its output name right after its input, so the command ends with the source and the
// redirections stand in front of the program.
std::string Cjxl(const std::string& options, const std::string& source, const std::string& name) {
  return FileMadeBy(">/dev/null 2>&1 cjxl --num_threads=0 " + options + " '" + source + "'", name);
}

// The PPM is written beside the JPEG XL file under a name derived from it. A failing djxl throws,
// so that a picture left by an earlier run is not taken for the expected one.
TRgbImage DecodedByDjxl(const std::string& file) {
  const std::string ppm = file + ".djxl.ppm";
  if (Run(">/dev/null 2>&1 djxl --num_threads=0 --bits_per_sample=8 '" + file + "' '" + ppm + "'") != 0)
    throw std::runtime_error("djxl " + file);
  return ReadPnm(ppm);
}

// Lossless files are held against the picture they were made from. The lossy one cannot be, as its
// samples differ from the source by design, so djxl's decoding of the same file stands in for it.
TEST(JxlReader, DecodesAsDjxlAndTheSourcePicture) {
  const std::string rose = FileMadeBy("/usr/bin/convert rose: -resize 141x93!", "rose.png");
  const std::string deep = FileMadeBy("/usr/bin/convert rose: -resize 141x93! -depth 16", "rose16.png");
  const std::string logo = FileMadeBy(std::string("/usr/bin/convert ") + kTransparentLogo, "logo.png");
  const std::string lossy = Cjxl("-d 1.5", rose, "lossy.jxl");
  const TDecodeCase cases[] = {
      {"lossless", Cjxl("-d 0", rose, "lossless.jxl"), DecodeWithImageMagick(rose), 0},
      {"lossy", lossy, DecodedByDjxl(lossy), 1},
      {"16 bits, lossless", Cjxl("-d 0", deep, "deep.jxl"), DecodeWithImageMagick(deep), 1},
      {"alpha onto white", Cjxl("-d 0", logo, "logo.jxl"), DecodeWithImageMagick(logo, "-background white -flatten"),
       1},
  };
  ExpectDecodedAsExpected<TJXLGraphic>(cases);
}

TEST(JxlReader, RefusesWhatItCannotShow) {
  const std::vector<uint8_t> whole =
      ReadFile(Cjxl("-d 2", FileMadeBy("/usr/bin/convert rose:", "rose-cut.png"), "whole.jxl"));
  // The first case begins with FF 0A, the signature of a bare codestream, so it gets past a
  // signature check and is refused for what follows. The last case drops a third of the file: of
  // 900 bytes, 600 remain.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  } cases[] = {
      {"not JPEG XL", {0xFF, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "JPEG XL: invalid file"},
      {"cut in its header", {whole.begin(), whole.begin() + 4}, "JPEG XL: the data end early"},
      {"cut in its picture",
       {whole.begin(), whole.end() - static_cast<long>(whole.size() / 3)},
       "JPEG XL: the data end early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Bytes);
    TJXLGraphic jxl;
    EXPECT_EQ(ErrorOf([&] { jxl.LoadFromStream(stream); }), c.Message);
  }
}

// One flat colour packs 3,000,000 pixels into a small file, so the refusal has to come from the
// size in the header and not from the length of the data.
TEST(JxlReader, RefusesAPictureAboveTheLimitBeforeDecoding) {
  ExpectRefusedAboveTheLimit<TJXLGraphic>(
      Cjxl("-d 0 -e 1", FileMadeBy("/usr/bin/convert -size 2000x1500 xc:gray", "large.png"), "large.jxl"));
}

// Data that are no JPEG XL file are refused before libjxl sees them: it would print why it refuses
// them on the standard error, amid the converter's own messages.
TEST(JxlReader, RefusesDataWithoutItsSignatureQuietly) {
  const std::vector<uint8_t> jpeg = ReadFile(FileMadeBy("/usr/bin/convert rose:", "rose.jpg"));
  // The capture spans both calls below, the full load and the reading of facts, and must be ended
  // by GetCapturedStderr. Each call gets its own stream because reading moves the position.
  testing::internal::CaptureStderr();
  TMemoryStream picture(jpeg), header(jpeg);
  TJXLGraphic jxl;
  const std::string decoded = ErrorOf([&] { jxl.LoadFromStream(picture); });
  const std::string facts = ErrorOf([&] { ReadJxlFacts(header); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(decoded, "JPEG XL: invalid file");
  EXPECT_EQ(facts, "JPEG XL: invalid file");
}

}  // namespace
}  // namespace kolbrix::test
