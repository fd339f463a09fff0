/*
 * Checks the TIFF reader against files made by outside tools and against small files assembled
 * byte by byte. The tool cases run a command, load its result and compare pixel format and pixels
 * with an independent decoding chosen by the case. The assembled cases start from a plain 8-bit
 * grey image, change a few directory fields and expect either exact grey levels or an exact error
 * message. Error messages are taken from LoadBaseline, while successful loads go through the
 * ordinary load methods. The last tests cut files short and check that a failed load leaves an
 * earlier picture in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/FormatRegistration.h"
#include "formats/codecs/ColorConversions.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/tiff/TiffReader.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using TBytes = std::vector<uint8_t>;
using test::FirstDifference;
using test::TempPath;
using test::TRgbImage;

// The assertion leaves only this function when a command fails: the failure is recorded and the
// caller goes on. It sits in a void function because ASSERT macros return without a value.
void Shell(const std::string& command) { ASSERT_EQ(test::Run(command), 0) << command; }

std::unique_ptr<TTIFFGraphic> LoadTiffFile(const std::string& fileName) {
  auto tiff = std::make_unique<TTIFFGraphic>();
  tiff->LoadFromFile(fileName);
  return tiff;
}

// The stream ends with this function, so the pixels must be in the graphic by the time it returns.
std::unique_ptr<TTIFFGraphic> LoadTiffBytes(const TBytes& bytes) {
  TMemoryStream stream(bytes);
  auto tiff = std::make_unique<TTIFFGraphic>();
  tiff->LoadFromStream(stream);
  return tiff;
}

// The program's own reader alone: what it refuses is read through libtiff otherwise.
std::string LoadError(const TBytes& bytes) {
  // Gives the message of the exception, or a marker in parentheses when the load succeeds, so that
  // a test can compare one string for both outcomes.
  try {
    TMemoryStream stream(bytes);
    TTIFFGraphic().LoadBaseline(stream);
  } catch (const Exception& e) {
    return e.what();
  }
  return "(loaded)";
}

// ---------------------------------------------------------------------------------------------
// Files made by ImageMagick, the libtiff tools and PIL, compared with their own decoding.

// How the expected pixels are obtained from the file.
enum TOracle {
  orImageMagick,
  orLibtiffGrey4,  // libtiff's RGBA decoding; 4-bit grey levels step by 16 here, by 17 there
  orRawCmyk8,      // ImageMagick's raw samples through the CMYK conversion
  orRawCmyk16,
  orPilLab,  // PIL's raw samples through the L*a*b* conversion
};

struct TToolCase {
  const char* Name;
  // {src}: an 8-bit RGB picture, {grey}: its grey version, {palette}, {palette16}: 8-bit palette
  // images of 200 and 16 colours, {out}: the file to make
  const char* Command;
  // Chooses the independent decoding in Expected that the pixels are held against.
  TOracle Oracle;
  // The bitmap format the reader must choose. 16-bit samples are expected in the 8-bit-per-channel
  // formats, and 1-bit and 4-bit grey keep their own depth.
  TPixelFormat Format;
};

// Name serves both as the test's name and as the file's, so it must be unique and hold only
// letters, digits and underscores. Commands that need a step in between derive its file from
// {out}, which keeps the cases from overwriting one another. The multipage case puts a palette
// page before an RGB one, so reading the wrong page shows in the pixel format too.
const TToolCase kToolCases[] = {
    {"rgb8_none", "convert {src} -compress none {out}", orImageMagick, pf24bit},
    {"rgb8_lzw_msb", "convert {src} -compress lzw -define tiff:endian=msb {out}", orImageMagick, pf24bit},
    {"rgb8_packbits_strips", "convert {src} -compress rle -define tiff:rows-per-strip=4 {out}", orImageMagick, pf24bit},
    {"rgb16_none", "convert {src} -depth 16 -compress none {out}", orImageMagick, pf24bit},
    {"rgb16_lzw_msb", "convert {src} -depth 16 -compress lzw -define tiff:endian=msb {out}", orImageMagick, pf24bit},
    {"rgba8_lzw", "convert {src} -alpha set -channel A -evaluate set 40% +channel -depth 8 -compress lzw {out}",
     orImageMagick, pf32bit},
    {"rgba16_msb",
     "convert {src} -alpha set -channel A -evaluate set 70% +channel -depth 16 -define tiff:endian=msb {out}",
     orImageMagick, pf32bit},
    {"grey8", "convert {grey} {out}", orImageMagick, pf8bit},
    {"grey8_min_is_white", "convert {grey} -define quantum:polarity=min-is-white {out}", orImageMagick, pf8bit},
    {"grey16_lzw", "convert {grey} -depth 16 -compress lzw {out}", orImageMagick, pf8bit},
    {"grey16_min_is_white_msb",
     "convert {grey} -depth 16 -define quantum:polarity=min-is-white -define tiff:endian=msb {out}", orImageMagick,
     pf8bit},
    {"grey4", "convert {grey} -depth 4 {out}", orLibtiffGrey4, pf4bit},
    {"grey4_min_is_white", "convert {grey} -depth 4 -define quantum:polarity=min-is-white {out}", orLibtiffGrey4,
     pf4bit},
    {"grey1", "convert {grey} -depth 1 -type bilevel {out}", orImageMagick, pf1bit},
    {"grey1_min_is_white_packbits",
     "convert {grey} -depth 1 -type bilevel -define quantum:polarity=min-is-white -compress rle {out}", orImageMagick,
     pf1bit},
    {"palette8", "convert {palette} -type palette -compress none {out}", orImageMagick, pf8bit},
    {"palette4_lzw", "convert {palette16} -type palette -depth 4 -compress lzw {out}", orImageMagick, pf4bit},
    {"cmyk8", "convert {src} -colorspace cmyk -depth 8 {out}", orRawCmyk8, pf24bit},
    {"cmyk16_lzw_strips", "convert {src} -colorspace cmyk -depth 16 -compress lzw -define tiff:rows-per-strip=7 {out}",
     orRawCmyk16, pf24bit},
    // libtiff's own encoders, both byte orders, several rows per strip, horizontal differencing.
    {"tiffcp_lzw", "convert {src} -compress none {out}.in.tif && tiffcp -c lzw {out}.in.tif {out}", orImageMagick,
     pf24bit},
    {"tiffcp_lzw2_msb_strips",
     "convert {src} -compress none {out}.in.tif && tiffcp -c lzw:2 -r 5 -B {out}.in.tif {out}", orImageMagick, pf24bit},
    {"tiffcp_packbits_strips",
     "convert {src} -compress none {out}.in.tif && tiffcp -c packbits -r 3 -L {out}.in.tif {out}", orImageMagick,
     pf24bit},
    {"tiffcp_none_msb_strips", "convert {src} -compress none {out}.in.tif && tiffcp -c none -r 2 -B {out}.in.tif {out}",
     orImageMagick, pf24bit},
    {"tiffcp_rgb16_lzw2_msb", "convert {src} -depth 16 {out}.in.tif && tiffcp -c lzw:2 -B {out}.in.tif {out}",
     orImageMagick, pf24bit},
    {"tiffcp_rgb16_lzw2_lsb", "convert {src} -depth 16 {out}.in.tif && tiffcp -c lzw:2 -r 6 -L {out}.in.tif {out}",
     orImageMagick, pf24bit},
    {"tiffcp_grey16_lzw2_msb", "convert {grey} -depth 16 {out}.in.tif && tiffcp -c lzw:2 -B {out}.in.tif {out}",
     orImageMagick, pf8bit},
    {"tiffcp_rgba8_lzw2",
     "convert {src} -alpha set -channel A -evaluate set 40% +channel -depth 8 {out}.in.tif && "
     "tiffcp -c lzw:2 -r 4 {out}.in.tif {out}",
     orImageMagick, pf32bit},
    {"tiffcp_palette_packbits_msb",
     "convert {palette} -type palette {out}.in.tif && tiffcp -c packbits -B {out}.in.tif {out}", orImageMagick, pf8bit},
    {"tiffcp_cmyk8_lzw2",
     "convert {src} -colorspace cmyk -depth 8 {out}.in.tif && tiffcp -c lzw:2 -B {out}.in.tif {out}", orRawCmyk8,
     pf24bit},
    {"multipage_first_page",
     "convert {palette} -type palette -compress none {out}.1.tif && convert {src} -negate {out}.2.tif && "
     "tiffcp {out}.1.tif {out}.2.tif {out}",
     orImageMagick, pf8bit},
    {"lab8_pil",
     "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('{src}'); "
     "Image.frombytes('LAB', im.size, im.tobytes()).save('{out}')\"",
     orPilLab, pf24bit},
};

// Replaces every occurrence of key, as commands may name {out} several times. The search restarts
// from the beginning after each replacement, so a value that contains its own key would loop
// forever.
std::string Expand(std::string text, const std::string& key, const std::string& value) {
  for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

// Builds the expected picture from undecoded samples: rawCommand writes them to a file beside the
// TIFF, and convert turns each group into one RGB pixel. Colour conversion is thus the program's
// own, and what gets tested is how the reader finds and unpacks the samples.
TRgbImage RawSamplesThrough(const std::string& fileName, const std::string& rawCommand, int sampleBytes, int samples,
                            const std::function<TRgb(const uint8_t*)>& convert) {
  const std::string raw = fileName + ".raw";
  Shell(Expand(rawCommand, "{raw}", raw));
  const TBytes bytes = test::ReadFile(raw);
  // ImageMagick's decoding is used here for the dimensions alone, which the raw file does not
  // carry.
  const TRgbImage size = test::DecodeWithImageMagick(fileName);
  TRgbImage image{size.Width, size.Height, {}};
  // Steps one pixel at a time: 16-bit CMYK takes 2 * 4 = 8 bytes, 8-bit L*a*b* takes 3. An
  // incomplete group at the end is left out, and so the loop stays within the buffer.
  for (size_t i = 0; i + sampleBytes * samples <= bytes.size(); i += sampleBytes * samples) {
    const TRgb rgb = convert(bytes.data() + i);
    image.Rgb.insert(image.Rgb.end(), {rgb.Red, rgb.Green, rgb.Blue});
  }
  return image;
}

// Runs after the case's command, since all the oracles decode the finished file and some write
// helper files next to it.
TRgbImage Expected(const std::string& fileName, TOracle oracle) {
  switch (oracle) {
    case orImageMagick: return test::DecodeWithImageMagick(fileName);
    case orLibtiffGrey4: {
      // ImageMagick reads 4-bit min-is-white files as min-is-black.
      Shell("tiff2rgba -c none '" + fileName + "' '" + fileName + ".rgba.tif'");
      TRgbImage image = test::DecodeWithImageMagick(fileName + ".rgba.tif");
      // libtiff spreads a 4-bit level n as n * 17, the reader as n * 16. Dividing by 17 recovers
      // n: 255 gives 15 and then 240, 17 gives 1 and then 16.
      for (uint8_t& v : image.Rgb) v = static_cast<uint8_t>(v / 17 * 16);
      return image;
    }
    // One byte per ink and four inks per pixel, handed to the conversion in file order.
    case orRawCmyk8:
      return RawSamplesThrough(fileName, "convert '" + fileName + "' -depth 8 cmyk:{raw}", 1, 4,
                               [](const uint8_t* p) { return CmykToRgb8(p[0], p[1], p[2], p[3]); });
    case orRawCmyk16:
      return RawSamplesThrough(
          fileName, "convert '" + fileName + "' -depth 16 -endian MSB cmyk:{raw}", 2, 4, [](const uint8_t* p) {
            // The command asks for big-endian output whatever the TIFF's own order, so the first
            // byte of a pair is always the high one.
            return CmykToRgb16(p[0] << 8 | p[1], p[2] << 8 | p[3], p[4] << 8 | p[5], p[6] << 8 | p[7]);
          });
    // The lightness byte is unsigned, but the two colour bytes are signed: 0xFF has to reach the
    // conversion as -1, not 255.
    case orPilLab:
      return RawSamplesThrough(
          fileName,
          "/usr/bin/python3 -c \"from PIL import Image; "
          "open('{raw}', 'wb').write(Image.open('" +
              fileName + "').tobytes())\"",
          1, 3, [](const uint8_t* p) { return LabToRgb8(p[0], static_cast<int8_t>(p[1]), static_cast<int8_t>(p[2])); });
  }
  // An oracle without a case gives a picture of width 0, which the test rejects before comparing.
  return {};
}

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of a
// dump of the struct.
void PrintTo(const TToolCase& c, std::ostream* out) { *out << c.Name; }

class TiffToolFilesTest : public testing::TestWithParam<TToolCase> {
 public:
  // Runs once before the first case, so the source pictures are shared and no case may change
  // them. The colour picture comes first because the other three are made from it.
  static void SetUpTestSuite() {
    // 37 x 23: odd sizes, so 1 and 4-bit rows end inside a byte.
    Shell("convert -size 37x23 gradient:orange-navy -swirl 160 -depth 8 " + Source("src"));
    Shell("convert " + Source("src") + " -colorspace gray -depth 8 " + Source("grey"));
    // Palettes of 8-bit colours, so that their 16-bit map values are exact multiples of 257.
    Shell("convert " + Source("src") + " -colors 200 -type palette " + Source("palette"));
    // No more than 16 colours, so that an index fits in the 4 bits the palette4 case stores it in.
    Shell("convert " + Source("src") + " -colors 16 -type palette " + Source("palette16"));
  }
  // The extension tells ImageMagick what to write: PPM for RGB, PGM for grey, and PNG for the two
  // pictures that must keep a palette.
  static std::string Source(const std::string& name) {
    return TempPath("tiff-" + name + (name == "src" ? ".ppm" : name == "grey" ? ".pgm" : ".png"));
  }
};

TEST_P(TiffToolFilesTest, DecodesToTheSamePixelsAsTheToolsThatMadeTheFile) {
  const TToolCase& c = GetParam();
  const std::string file = TempPath(std::string(c.Name) + ".tif");
  std::string command = Expand(c.Command, "{out}", file);
  // The closing brace is part of the key, so {palette} does not match inside {palette16} and the
  // order of the names does not matter.
  for (const char* source : {"src", "grey", "palette16", "palette"})
    command = Expand(command, "{" + std::string(source) + "}", Source(source));
  Shell(command);
  const auto tiff = LoadTiffFile(file);
  // Checked apart from the pixels, because ToRgb brings all formats to RGB and would hide a wrong
  // choice.
  EXPECT_EQ(tiff->PixelFormat(), c.Format);
  const TRgbImage expected = Expected(file, c.Oracle);
  // Guards against an oracle that produced nothing, as an empty reference would prove nothing
  // about the reader.
  ASSERT_GT(expected.Width, 0);
  EXPECT_EQ(FirstDifference(expected, test::ToRgb(*tiff)), "");
}

// Names the cases after their Name instead of their index, so one can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffToolFilesTest, testing::ValuesIn(kToolCases),
                         [](const testing::TestParamInfo<TToolCase>& info) { return std::string(info.param.Name); });

// The upper-case extension is there to show that the lookup ignores case.
TEST(TiffRegistrationTest, TifAndTiffOpenThroughTheTiffReader) {
  RegisterFileFormats();
  for (const char* extension : {"tif", "tiff", "TIF"})
    EXPECT_EQ(TFileFormatsList::Instance().FindExt(extension), &TTIFFGraphic::ClassInfo()) << extension;
  TTIFFGraphic tiff;
  EXPECT_TRUE(tiff.InheritsFrom(TBitmap::ClassInfo()));
  // Nothing has been loaded yet: a fresh graphic reports 24 bits, and saving it leaves the stream
  // empty without throwing.
  EXPECT_EQ(tiff.PixelFormat(), pf24bit);
  TMemoryStream out;
  tiff.SaveToStream(out);
  EXPECT_EQ(out.Bytes().size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Files assembled field by field.

enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

// One directory entry before it is laid out. Values holds plain numbers, which the builder cuts to
// the size of Type; a kRational takes two of them, numerator and denominator. In the changes given
// to GreyFields, empty Values remove the field.
struct TField {
  uint16_t Tag;
  uint16_t Type;
  std::vector<uint32_t> Values;
};

// Assembles a TIFF file with one directory in either byte order. It writes whatever it is given
// without checking, which lets the tests build files that break the rules.
class TTiffBuilder {
 public:
  explicit TTiffBuilder(bool bigEndian = false) : bigEndian_(bigEndian) {}

  // The header, then the pixel data at offset 8, then values that do not fit in their entry,
  // then the directory with the fields in the order given.
  TBytes Build(const std::vector<TField>& fields, const TBytes& data, uint16_t version = 42) {
    // Clearing first lets one builder make several files.
    bytes_.clear();
    // Both bytes of the mark are equal, so it comes out the same whichever order Put uses.
    Put(bigEndian_ ? 0x4D4D : 0x4949, 2);
    Put(version, 2);
    // Room for the directory's offset, which is known only once the pixel data and the long values
    // are written. It is filled in at the end.
    Put(0, 4);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    // Holds one offset per field, with 0 for values stored in the entry, so that the index matches
    // that of fields in the second loop.
    std::vector<uint32_t> valueFields;
    for (const TField& field : fields) {
      const size_t size = TypeSize(field.Type);
      // An entry has four bytes for its values. Two kShort fit exactly; three take 6 bytes and go
      // outside, with their offset in the entry. The second loop must apply the same test, or an
      // entry would hold the wrong one of the two.
      if (field.Values.size() * size <= 4) {
        valueFields.push_back(0);
        continue;
      }
      // TIFF wants values and directories at even offsets, so an odd length gets a padding byte
      // before the offset is noted.
      if (bytes_.size() % 2) bytes_.push_back(0);
      valueFields.push_back(static_cast<uint32_t>(bytes_.size()));
      for (uint32_t v : field.Values) Put(v, size);
    }
    if (bytes_.size() % 2) bytes_.push_back(0);
    const auto directory = static_cast<uint32_t>(bytes_.size());
    Put(fields.size(), 2);
    for (size_t i = 0; i < fields.size(); ++i) {
      const TField& field = fields[i];
      const size_t size = TypeSize(field.Type);
      Put(field.Tag, 2);
      Put(field.Type, 2);
      // The count is in items, not numbers: a rational given as {8, 1} counts as 1, though it
      // takes 8 bytes.
      Put(field.Type == kRational ? field.Values.size() / 2 : field.Values.size(), 4);
      if (field.Values.size() * size <= 4) {
        size_t written = 0;
        for (uint32_t v : field.Values) written += Put(v, size);
        // Short values stand at the start of the four bytes in both byte orders, with zeros after
        // them: a single kShort is followed by two.
        Put(0, 4 - written);
      } else {
        Put(valueFields[i], 4);
      }
    }
    // An offset of 0 for the next directory marks this one as the last.
    Put(0, 4);
    // Writes the offset over the placeholder in bytes 4 to 7, high byte first for big-endian files
    // and low byte first otherwise.
    for (size_t i = 0; i < 4; ++i) bytes_[4 + i] = static_cast<uint8_t>(directory >> 8 * (bigEndian_ ? 3 - i : i));
    return bytes_;
  }

 private:
  // For kRational this is the size of one half, 4 bytes, since Values lists the halves separately.
  static size_t TypeSize(uint16_t type) { return type == kByte || type == kAscii ? 1 : type == kShort ? 2 : 4; }
  // Appends the low size bytes of value in the file's order: 0x0102 in two bytes becomes 01 02
  // big-endian and 02 01 little-endian. Higher bits are dropped. Returning the size lets Build add
  // up what an entry already holds.
  size_t Put(uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i)
      bytes_.push_back(static_cast<uint8_t>(value >> 8 * (bigEndian_ ? size - 1 - i : i)));
    return size;
  }

  bool bigEndian_;
  TBytes bytes_;
};

// An 8-bit grey image of width × height with the given extra fields (replacing defaults of the same tag).
std::vector<TField> GreyFields(uint32_t width, uint32_t height, std::vector<TField> changes = {}) {
  // The strip starts at 8, right behind the header, where Build puts the pixel data. The byte
  // count assumes one 8-bit sample per pixel and does not follow the changes, so a caller that
  // alters the depth or the packing gives its own.
  std::vector<TField> fields = {{256, kShort, {width}}, {257, kShort, {height}}, {258, kShort, {8}},
                                {259, kShort, {1}},     {262, kShort, {1}},      {273, kLong, {8}},
                                {277, kShort, {1}},     {278, kLong, {height}},  {279, kLong, {width * height}}};
  // A change replaces the default with its tag, removes it when it has no values, and is added
  // when the tag is not among the defaults.
  for (const TField& change : changes) {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const TField& f) { return f.Tag == change.Tag; });
    if (it == fields.end())
      fields.push_back(change);
    else if (change.Values.empty())
      fields.erase(it);
    else
      *it = change;
  }
  // TIFF lists its entries by rising tag, and added fields land at the end, so they are sorted
  // back into place.
  std::sort(fields.begin(), fields.end(), [](const TField& a, const TField& b) { return a.Tag < b.Tag; });
  return fields;
}

// Reads the levels row by row from the top. The red channel is enough, because red, green and blue
// are equal in a grey pixel.
std::vector<int> GreyLevels(const TBitmap& bitmap) {
  std::vector<int> levels;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) levels.push_back(GetRValue(bitmap.GetPixelColor(x, y)));
  return levels;
}

// The pixels are single bytes and the same in both files; only the header and the directory change
// with the byte order. The empty change removes the compression field, which must then count as no
// compression.
TEST(TiffReaderTest, ReadsBothByteOrdersAlikeWithoutCompressionField) {
  const TBytes pixels = {10, 20, 30, 40, 50, 60};
  for (bool bigEndian : {false, true}) {
    const auto tiff = LoadTiffBytes(TTiffBuilder(bigEndian).Build(GreyFields(3, 2, {{259, kShort, {}}}), pixels));
    EXPECT_EQ(GreyLevels(*tiff), std::vector<int>({10, 20, 30, 40, 50, 60})) << bigEndian;
  }
}

TEST(TiffReaderTest, OneStripHoldsEveryRowWhateverRowsPerStripSays) {
  // RowsPerStrip says 1, yet the single strip holds all three rows. A reader that trusted the
  // field would look for two more strips.
  const auto tiff = LoadTiffBytes(TTiffBuilder().Build(GreyFields(2, 3, {{278, kShort, {1}}}), {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(GreyLevels(*tiff), std::vector<int>({1, 2, 3, 4, 5, 6}));
}

TEST(TiffReaderTest, LastStripMayHoldOnlyTheRowsLeft) {
  // Three strips of two rows for five rows: the last strip holds one row and the file ends there.
  const auto tiff = LoadTiffBytes(TTiffBuilder().Build(
      GreyFields(1, 5, {{273, kLong, {8, 10, 12}}, {278, kLong, {2}}, {279, kLong, {2, 2, 1}}}), {1, 2, 3, 4, 5}));
  EXPECT_EQ(GreyLevels(*tiff), std::vector<int>({1, 2, 3, 4, 5}));
}

TEST(TiffReaderTest, FourBitGreyStepsBySixteen) {
  // The high half of a byte is the left pixel: 0xF1 gives 15 * 16 = 240 and then 1 * 16 = 16.
  const auto tiff =
      LoadTiffBytes(TTiffBuilder().Build(GreyFields(2, 1, {{258, kShort, {4}}, {279, kLong, {1}}}), {0xF1}));
  EXPECT_EQ(GreyLevels(*tiff), std::vector<int>({240, 16}));
  // With 0 as white the level is turned round before it is scaled: 15 - 15 = 0 gives 0, and 15 - 1
  // = 14 gives 224.
  const auto inverted = LoadTiffBytes(
      TTiffBuilder().Build(GreyFields(2, 1, {{258, kShort, {4}}, {262, kShort, {0}}, {279, kLong, {1}}}), {0xF1}));
  EXPECT_EQ(GreyLevels(*inverted), std::vector<int>({0, 224}));
}

TEST(TiffReaderTest, ReadsValuesThatFitInTheirEntryFromTheEntry) {
  // Grey with an alpha sample: two 8-bit sizes and two SHORT strip offsets fit in their entries.
  // Only the grey sample reaches the 8-bit bitmap row.
  const TBytes pixels = {11, 255, 22, 255, 33, 0, 44, 0};
  // Both orders matter here, since two SHORTs packed into four bytes lie differently in each. The
  // strips are one row of 4 bytes, at 8 and at 8 + 4 = 12.
  for (bool bigEndian : {false, true}) {
    const auto tiff = LoadTiffBytes(TTiffBuilder(bigEndian).Build(GreyFields(2, 2,
                                                                             {{258, kShort, {8, 8}},
                                                                              {273, kShort, {8, 12}},
                                                                              {277, kShort, {2}},
                                                                              {278, kShort, {1}},
                                                                              {279, kShort, {4, 4}},
                                                                              {338, kShort, {2}}}),
                                                                  pixels));
    EXPECT_EQ(tiff->PixelFormat(), pf8bit);
    EXPECT_EQ(GreyLevels(*tiff), std::vector<int>({11, 22, 33, 44})) << bigEndian;
  }
}

TEST(TiffReaderTest, FindsFieldsWrittenOutOfOrder) {
  std::vector<TField> fields = GreyFields(2, 1);
  // Puts the highest tag first, so the width comes last, after the fields that depend on it.
  std::reverse(fields.begin(), fields.end());
  EXPECT_EQ(GreyLevels(*LoadTiffBytes(TTiffBuilder().Build(fields, {7, 9}))), std::vector<int>({7, 9}));
}

TEST(TiffReaderTest, UndoesDifferencingPerSampleForSixteenBitSamples) {
  // Two pixels of 16-bit grey: 0x01FF then +0x0101 = 0x0300, whose high byte is 3 (a byte-wise
  // sum would give 2).
  for (bool bigEndian : {false, true}) {
    // Only the first sample has to be written per byte order; 0x0101 is the same both ways.
    const TBytes pixels = bigEndian ? TBytes{0x01, 0xFF, 0x01, 0x01} : TBytes{0xFF, 0x01, 0x01, 0x01};
    const auto tiff = LoadTiffBytes(TTiffBuilder(bigEndian).Build(
        GreyFields(2, 1, {{258, kShort, {16}}, {279, kLong, {4}}, {317, kShort, {2}}}), pixels));
    EXPECT_EQ(GreyLevels(*tiff), std::vector<int>({1, 3})) << bigEndian;
  }
}

// The first strip of an LZW file made by libtiff, and the file's fields.
struct TLzwStrip {
  TBytes Packed;
  int Width = 0;
  int Height = 0;
};

// Takes real LZW data out of a file written by tiffcp: tiffdump prints the strip's offset and byte
// count between angle brackets, sed cuts them out, and that range of the file is returned. The
// picture is a gradient of 16 x 4 pixels, one byte each.
TLzwStrip LibtiffLzwGreyStrip() {
  const std::string plain = TempPath("lzw-grey-plain.tif"), packed = TempPath("lzw-grey.tif");
  // EXPECT is used because an ASSERT cannot return from a function that gives a value.
  EXPECT_EQ(test::Run("convert -size 16x4 gradient:black-white -depth 8 -compress none " + plain +
                      " && tiffcp -c lzw " + plain + " " + packed),
            0);
  const std::string offset = test::Output("tiffdump " + packed + " | sed -n 's/^StripOffsets.*<\\(.*\\)>/\\1/p'");
  const std::string count = test::Output("tiffdump " + packed + " | sed -n 's/^StripByteCounts.*<\\(.*\\)>/\\1/p'");
  const TBytes file = test::ReadFile(packed);
  // stoul stops at the first character that is not a digit, so from a list of several strips the
  // first is taken.
  const size_t at = std::stoul(offset), size = std::stoul(count);
  return {TBytes(file.begin() + at, file.begin() + at + size), 16, 4};
}

// Wraps packed data in a fresh directory whose byte count is the length actually given, so
// shortened or altered data is still described correctly.
TBytes LzwGreyFile(const TLzwStrip& strip, const TBytes& packed) {
  return TTiffBuilder().Build(
      GreyFields(strip.Width, strip.Height, {{259, kShort, {5}}, {279, kLong, {static_cast<uint32_t>(packed.size())}}}),
      packed);
}

TEST(TiffReaderTest, DecodesAnLzwStripWithoutLeadingClearCode) {
  const TLzwStrip strip = LibtiffLzwGreyStrip();
  ASSERT_EQ(strip.Packed[0], 0x80);  // libtiff starts with a clear code: 1 0000 0000
  // Decoding the strip untouched gives the reference for the shifted copy.
  const std::vector<int> expected = GreyLevels(*LoadTiffBytes(LzwGreyFile(strip, strip.Packed)));
  // Shift out the first nine bits.
  TBytes shifted;
  // Starting at the second byte drops eight bits, and moving everything left by one drops the
  // ninth. Each byte takes its lowest bit from the top of the next one, and the last is filled
  // with 0.
  for (size_t i = 1; i < strip.Packed.size(); ++i)
    shifted.push_back(
        static_cast<uint8_t>(strip.Packed[i] << 1 | (i + 1 < strip.Packed.size() ? strip.Packed[i + 1] >> 7 : 0)));
  EXPECT_EQ(GreyLevels(*LoadTiffBytes(LzwGreyFile(strip, shifted))), expected);
  // The ends of the gradient are checked as well, since two equally wrong decodings would agree
  // with each other.
  EXPECT_EQ(expected.front(), 0);
  EXPECT_EQ(expected.back(), 255);
}

TEST(TiffReaderTest, RefusesBadLzwCodesAndOldStyleLzw) {
  const TLzwStrip strip = LibtiffLzwGreyStrip();
  // Sixteen bytes are enough to get past the length check that the two-byte strip further down
  // fails, so the codes themselves are looked at.
  TBytes badCode(16, 0), oldStyle(16, 0);
  badCode[0] = badCode[1] = 0xFF;  // code 511 before any is defined
  // Read low bits first, 0x00 gives the lower eight bits and the lowest bit of 0x01 the ninth,
  // which makes 256, the clear code.
  oldStyle[1] = 0x01;              // a clear code written low bits first
  EXPECT_EQ(LoadError(LzwGreyFile(strip, badCode)), "TIF LZW: invalid opcode.");
  EXPECT_EQ(LoadError(LzwGreyFile(strip, oldStyle)), "TIFF: old-style LZW compression is not supported");
  // A strip too short to expand to its rows is refused before anything is allocated.
  EXPECT_EQ(LoadError(LzwGreyFile(strip, {0x80, 0x00})), "TIFF: strip 0 holds too few bytes for its rows");
  // Every corruption of a real strip gives pixels or a clear error.
  for (size_t i = 0; i < strip.Packed.size(); ++i) {
    TBytes damaged = strip.Packed;
    // Flips four of the eight bits, in one byte at a time, with the rest of the strip intact.
    damaged[i] ^= 0xA5;
    const std::string error = LoadError(LzwGreyFile(strip, damaged));
    // Looks for the prefix at position 0 only. TIF covers both the messages starting with TIFF:
    // and those starting with TIF LZW:.
    EXPECT_TRUE(error == "(loaded)" || error.rfind("TIF", 0) == 0) << error;
  }
}

// A case is the set of field changes that spoils an otherwise plain grey file of 4 x 2 pixels.
struct TRefusal {
  const char* Name;
  std::vector<TField> Changes;
  // Null where the test itself patches the file; the stream's read error is expected then.
  const char* Error;
};

// Messages are compared whole, so a case also fixes which check comes first when a file breaks
// several rules. Some sit right at a limit: the short map has 3 * 255 = 765 entries where 256
// colours need 768. version_43 changes no field, as the test picks the version by the case's name.
const TRefusal kRefusals[] = {
    {"version_43", {}, "Invalid TIFF file."},
    {"zero_width", {{256, kShort, {0}}}, "Invalid TIFF file."},
    {"no_height", {{257, kShort, {}}}, "Invalid TIFF file."},
    {"deflate", {{259, kShort, {8}}}, "TIFF: Unknown compression scheme"},
    {"ccitt", {{259, kShort, {3}}}, "TIFF: Unknown compression scheme"},
    {"tiles", {{322, kShort, {16}}, {323, kShort, {16}}, {324, kLong, {8}}}, "TIFF: tiled images are not supported"},
    {"separate_planes",
     {{258, kShort, {8, 8, 8}}, {262, kShort, {2}}, {277, kShort, {3}}, {284, kShort, {2}}},
     "TIFF: separate colour planes are not supported"},
    {"fill_order_2", {{266, kShort, {2}}}, "TIFF: the reversed bit order (FillOrder 2) is not supported"},
    {"float_samples", {{258, kShort, {16}}, {339, kShort, {3}}}, "TIFF: sample format 3 is not supported"},
    {"predictor_3", {{317, kShort, {3}}}, "TIFF: predictor 3 is not supported"},
    {"predictor_on_4_bits",
     {{258, kShort, {4}}, {317, kShort, {2}}},
     "TIFF: horizontal differencing of 4-bit samples is not supported"},
    {"grey_2_bits", {{258, kShort, {2}}}, "TIFF: 2-bit grey or palette images are not supported"},
    {"grey_32_bits", {{258, kShort, {32}}}, "TIFF: 32-bit grey or palette images are not supported"},
    {"grey_4_bits_with_alpha",
     {{258, kShort, {4, 4}}, {277, kShort, {2}}, {338, kShort, {2}}},
     "TIFF: 4-bit pixels with extra samples are not supported"},
    {"two_grey_samples",
     {{258, kShort, {8, 8}}, {277, kShort, {2}}},
     "TIFF: 2 colour samples of 8 bits with "
     "photometric interpretation 1 are not supported"},
    {"rgba_two_extra_samples",
     {{258, kShort, {8, 8, 8, 8}}, {262, kShort, {2}}, {277, kShort, {4}}, {338, kShort, {2, 0}}},
     "TIFF: 2 colour samples of 8 bits with photometric interpretation 2 are not supported"},
    {"extra_samples_only", {{338, kShort, {2}}}, "TIFF: 1 samples per pixel with 1 extra samples are not supported"},
    {"mask_photometric",
     {{262, kShort, {4}}},
     "TIFF: photometric interpretation 4 is not supported for one colour sample"},
    {"palette_1_bit", {{258, kShort, {1}}, {262, kShort, {3}}}, "TIFF: 1-bit palette images are not supported"},
    {"palette_16_bits", {{258, kShort, {16}}, {262, kShort, {3}}}, "TIFF: 16-bit palette images are not supported"},
    {"palette_without_map", {{262, kShort, {3}}}, "TIFF: the colour map is missing or too short"},
    {"palette_short_map",
     {{262, kShort, {3}}, {320, kShort, std::vector<uint32_t>(3 * 255, 0)}},
     "TIFF: the colour map is missing or too short"},
    {"ycbcr",
     {{258, kShort, {8, 8, 8}}, {262, kShort, {6}}, {277, kShort, {3}}},
     "TIFF: YCbCr images are not supported"},
    {"lab_16_bits",
     {{258, kShort, {16, 16, 16}}, {262, kShort, {8}}, {277, kShort, {3}}},
     "TIFF: 3 colour samples of 16 bits with photometric interpretation 8 are not supported"},
    {"rgb_4_bits",
     {{258, kShort, {4, 4, 4}}, {262, kShort, {2}}, {277, kShort, {3}}},
     "TIFF: 3 colour samples of 4 bits with photometric interpretation 2 are not supported"},
    {"mixed_sample_sizes",
     {{258, kShort, {8, 16, 8}}, {262, kShort, {2}}, {277, kShort, {3}}},
     "TIFF: samples of different sizes are not supported"},
    {"rational_sample_size", {{258, kRational, {8, 1}}}, "TIFF: field 258 of type 5 is not supported"},
    {"no_strip_offsets", {{273, kLong, {}}}, "TIFF: the strip offsets are missing"},
    {"strips_without_rows_per_strip",
     {{273, kLong, {8, 9}}, {278, kLong, {}}},
     "TIFF: several strips without RowsPerStrip are not supported"},
    {"strips_short_of_rows",
     {{257, kShort, {3}}, {273, kLong, {8, 9}}, {278, kLong, {1}}},
     "TIFF: the strips do not hold every row of the image"},
    {"lzw_without_byte_counts", {{259, kShort, {5}}, {279, kLong, {}}}, "TIFF: the strip byte counts are missing"},
    {"strip_beyond_the_file", {{273, kLong, {1000}}}, "Erreur de lecture du flux"},
    {"lzw_strip_beyond_the_file", {{259, kShort, {5}}, {279, kLong, {1000}}}, "Erreur de lecture du flux"},
    {"colour_map_beyond_the_file",
     {{262, kShort, {3}}, {258, kShort, {4}}, {320, kShort, std::vector<uint32_t>(48, 0)}},
     nullptr},  // the map's offset is moved beyond the file below
    {"huge_lzw_image",
     {{256, kLong, {30000}}, {257, kLong, {30000}}, {259, kShort, {5}}, {279, kLong, {3}}},
     "TIFF: strip 0 holds too few bytes for its rows"},
    {"huge_plain_image", {{256, kLong, {30000}}, {257, kLong, {30000}}}, "Erreur de lecture du flux"},
    {"too_large_side", {{256, kLong, {0x7FFFFFFF}}}, "TIFF: image too large"},
    {"huge_strip_table", {{273, kLong, {}}}, nullptr},  // a table of a billion entries, patched in below
};

void PrintTo(const TRefusal& c, std::ostream* out) { *out << c.Name; }

// Adds nothing to the base class; it only carries the parameter and gives the suite its name.
class TiffRefusalTest : public testing::TestWithParam<TRefusal> {};

// Overwrites the value field of the entry with the tag in a little-endian file.
void PatchEntry(TBytes& file, uint16_t tag, uint32_t count, uint32_t value) {
  // Bytes 4 to 7 of the header hold the directory's offset. The last byte is widened before the
  // shift, as moving it up 24 places could overflow an int.
  const uint32_t directory = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
  const int entries = file[directory] | file[directory + 1] << 8;
  for (int i = 0; i < entries; ++i) {
    // A directory is a two-byte count followed by entries of 12 bytes: tag at 0, type at 2, count
    // at 4, value or offset at 8. The second entry thus starts 2 + 12 = 14 bytes in.
    uint8_t* entry = file.data() + directory + 2 + 12 * i;
    if ((entry[0] | entry[1] << 8) != tag) continue;
    for (int b = 0; b < 4; ++b)
      entry[4 + b] = static_cast<uint8_t>(count >> 8 * b), entry[8 + b] = static_cast<uint8_t>(value >> 8 * b);
    return;
  }
  // A tag that is not there fails the test; otherwise the file would stay unpatched and the case
  // would check something else.
  ADD_FAILURE() << "no tag " << tag;
}

TEST_P(TiffRefusalTest, RefusesWithAClearError) {
  const TRefusal& c = GetParam();
  const std::string name = c.Name;
  // Eight bytes are just what 4 x 2 grey pixels need, so a case that asks for more runs into the
  // directory or past the end of the file.
  TBytes file = TTiffBuilder().Build(GreyFields(4, 2, c.Changes), TBytes(8, 0x55), name == "version_43" ? 43 : 42);
  std::string expected = c.Error ? c.Error : "Erreur de lecture du flux";
  // Keeps the right count of 48, three times 16 colours, and moves only the offset, so that the
  // read fails and not the check of the map's length.
  if (name == "colour_map_beyond_the_file") PatchEntry(file, 320, 48, 5000);
  if (name == "huge_strip_table") {
    // The case's own change removes the strip offsets, which would leave no entry to patch, so the
    // file is built again with two strips.
    file = TTiffBuilder().Build(GreyFields(4, 2, {{273, kLong, {8, 8}}, {278, kLong, {1}}}), TBytes(8, 0x55));
    // 1 << 30 offsets of four bytes would take 4 GiB starting at byte 8, far more than the file
    // holds.
    PatchEntry(file, 273, 1u << 30, 8);
  }
  EXPECT_EQ(LoadError(file), expected);
}

// The names in the table become test names, so they too must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TiffRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<TRefusal>& info) { return std::string(info.param.Name); });

TEST(TiffBadInputTest, EveryPrefixOfAFileFailsCleanly) {
  const std::string source = TempPath("prefix-source.ppm");
  Shell("convert -size 9x7 gradient:red-blue -depth 8 " + source);
  // Three different paths through the reader: big-endian LZW, a palette with PackBits, and 16-bit
  // grey in strips of two rows.
  const std::vector<std::string> commands = {
      "convert " + source + " -compress lzw -define tiff:endian=msb {out}",
      "convert " + source + " -colors 12 -type palette -compress rle {out}",
      "convert " + source + " -colorspace gray -depth 16 -define tiff:rows-per-strip=2 {out}",
  };
  for (const std::string& command : commands) {
    const std::string file = TempPath("prefix.tif");
    Shell(Expand(command, "{out}", file));
    const TBytes bytes = test::ReadFile(file);
    // The reference comes from the same reader, as only the effect of cutting is tested here;
    // correct pixels are checked elsewhere.
    const TRgbImage whole = test::ToRgb(*LoadTiffBytes(bytes));
    // A prefix fails with a clear error or, when it still holds all the file needs, loads whole.
    for (size_t length = 0; length < bytes.size(); ++length) {
      // Lengths run from the empty file to one byte short of the whole.
      const TBytes prefix(bytes.begin(), bytes.begin() + length);
      try {
        // A load that succeeds must give the complete picture, so a partly filled one fails the
        // test. Only the library's Exception is accepted below; any other type escapes and is
        // reported as a failure.
        ASSERT_EQ(test::ToRgb(*LoadTiffBytes(prefix)), whole) << command << " cut at " << length;
      } catch (const Exception&) {
      }
    }
  }
}

TEST(TiffBadInputTest, AFailedLoadLeavesThePictureWithItsImage) {
  RegisterFileFormats();
  const std::string good = TempPath("good.tif"), bad = TempPath("bad.tif");
  Shell("convert -size 5x4 xc:red " + good);
  // A valid directory with a compression that cannot be decoded from these bytes, so the load
  // fails only after the file has been recognised as a TIFF.
  test::WriteFile(bad, TTiffBuilder().Build(GreyFields(4, 2, {{259, kShort, {7}}}), TBytes(8, 0)));
  TPicture picture;
  picture.LoadFromFile(good);
  EXPECT_THROW(picture.LoadFromFile(bad), Exception);
  // The good picture is 5 pixels wide and the bad one 4, so the width tells which of them is held.
  EXPECT_EQ(picture.Width(), 5);
}

}  // namespace
}  // namespace kolbrix::formats
