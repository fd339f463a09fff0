#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/FormatRegistration.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace std::string_literals;

using formats::FindFileFormat;
using formats::TFormatDescriptor;
using formats::TImageFacts;

TImageFacts FactsOf(const std::string& file, const std::string& extension) {
  const TFormatDescriptor* format = FindFileFormat(extension);
  EXPECT_TRUE(format && format->ReadFacts) << extension;
  formats::TFileStream stream(file, formats::fmOpenRead);
  return format->ReadFacts(stream);
}

// Files ImageMagick writes from a picture of 123 x 45, each with the bits its header gives for a
// pixel and the size it opens at.
const struct {
  const char* Name;
  const char* Options;
  const char* Coder;  // ImageMagick's coder before the file's name, where the extension is not enough
  int Bits;
  int Frames = 1;
  int Width = 123;
  int Height = 45;
  // The tool that makes the file {out} from ImageMagick's {in}, where ImageMagick does not write
  // the format or not with these facts.
  const char* Encoder = nullptr;
  const char* Source = "png";  // the format of ImageMagick's file for the encoder
  bool Profile = false;
} kFiles[] = {
    {"grey.png", "-colorspace Gray -depth 8", "", 8},
    {"rgb.png", "-depth 8", "", 24},
    {"rgba16.png", "-alpha on -channel A -fx 0.5 -depth 16", "", 64},
    {"palette.png", "-colors 16", "PNG8:", 8},
    {"bilevel.png", "-monochrome", "", 1},
    {"colour.jpg", "-quality 80", "", 24},
    {"grey.jpg", "-colorspace Gray", "", 8},
    {"progressive.jpg", "-interlace Plane", "", 24},
    {"cmyk.jpg", "-colorspace CMYK", "", 32},
    {"rgb.bmp", "-type TrueColor", "", 24},
    {"palette.bmp", "-colors 200 -type Palette", "", 8},
    {"alpha.bmp", "-alpha on -define bmp:format=bmp4", "", 32},
    {"rgb.tif", "-compress LZW", "", 24},
    {"grey.tif", "-colorspace Gray -depth 8", "", 8},
    {"pages.tif", "\\( +clone -flip \\) \\( +clone -flop \\)", "", 24, 3},
    // layouts that only libtiff reads
    {"deflate pages.tif", "\\( +clone -flip \\) -compress zip", "", 24, 2},
    {"jpeg.tif", "-compress jpeg", "", 24},
    {"fax.tif", "-monochrome -compress group4", "", 1},
    {"still.gif", "", "", 8},
    {"animated.gif", "\\( +clone -flip \\) \\( +clone -flop \\)", "", 8, 3},
    {"raw.ppm", "-depth 8", "", 24},
    {"deep.ppm", "-depth 16", "", 48},
    {"text.pgm", "-colorspace Gray -compress None", "", 8},
    {"raw.pbm", "-monochrome", "", 1},
    {"text.pbm", "-monochrome -compress None", "", 1},
    {"rgb.pcx", "-type TrueColor", "", 24},
    {"palette.pcx", "-colors 40 -type Palette", "", 8},
    {"rgb.tga", "-type TrueColor", "", 24},
    {"rle.tga", "-type TrueColorAlpha -compress RLE", "", 32},
    {"palette.tga", "-colors 40 -type Palette", "", 8},
    {"rgb.sgi", "-type TrueColor", "", 24},
    {"rle.sgi", "-type TrueColorAlpha -compress RLE", "", 32},
    {"grey.sgi", "-colorspace Gray -depth 16", "", 16},
    {"rgb.psd", "-type TrueColor", "", 24},
    {"grey.psd", "-colorspace Gray -depth 16", "", 16},
    {"lossy.webp", "-quality 70", "", 24},
    {"lossless.webp", "-alpha on -channel A -fx 0.5 -define webp:lossless=true", "", 32},
    {"animated.webp", "\\( +clone -flip \\)", "", 24, 2},
    {"bitmap.ico", "", "", 32},
    {"palette.ico", "-colors 16 -type Palette", "", 4},
    // the 48 x 48 bitmap fits the desktop's icons better than the 256 x 256 PNG and the 16 x 16
    {"sizes.ico", "-define icon:auto-resize=256,48,16", "", 32, 1, 48, 48},
    {"png.ico", "-define icon:auto-resize=256", "", 24, 1, 256, 256},  // a PNG of the rose's opaque colours
    {"base.pcd", "", "", 24, 1, 768, 512},
    {"lossy.avif", "-quality 60", "", 24},
    {"alpha.avif", "-alpha on -channel A -fx 0.5", "", 32, 1, 123, 45, "avifenc -s 10 {in} {out}"},
    {"ten-bits.avif", "-depth 16", "", 30, 1, 123, 45, "avifenc -d 10 -s 10 {in} {out}"},
    {"grey.avif", "-colorspace Gray", "", 8, 1, 123, 45, "avifenc --yuv 400 -s 10 {in} {out}"},
    {"turned.avif", "", "", 24, 1, 123, 45, "avifenc -s 10 --irot 1 --imir 1 {in} {out}"},
    {"profile.avif", "-profile /usr/share/color/icc/ghostscript/a98.icc", "", 24, 1, 123, 45,
     "avifenc -s 10 {in} {out}", "png", true},
    {"lossy.heic", "-quality 60", "", 24},
    {"alpha.heic", "-alpha on -channel A -fx 0.5", "", 32, 1, 123, 45, "heif-enc -q 50 {in} -o {out}"},
    {"ten-bits.heic", "-depth 16", "", 30, 1, 123, 45, "heif-enc -b 10 {in} -o {out}"},
    {"two.heic", "", "", 24, 2, 123, 45, "heif-enc -q 50 {in} {in} -o {out}"},
    {"lossy.jxl", "", "", 24, 1, 123, 45, "cjxl -d 1 {in} {out}"},
    {"alpha.jxl", "-alpha on -channel A -fx 0.5", "", 32, 1, 123, 45, "cjxl -d 1 {in} {out}"},
    {"deep.jxl", "-depth 16", "", 48, 1, 123, 45, "cjxl -d 0 {in} {out}"},
    {"profile.jxl", "-profile /usr/share/color/icc/ghostscript/a98.icc", "", 24, 1, 123, 45, "cjxl -d 0 {in} {out}",
     "png", true},
    // Frames of no duration are layers of one picture; GIF frames come with opacity.
    {"animated.jxl", "\\( +clone -flip \\) \\( +clone -flop \\) -set delay 10", "", 32, 3, 123, 45,
     "cjxl -d 1 {in} {out}", "gif"},
};

// The file of a row, written by ImageMagick and, where the row says, made from its file by the
// format's encoder.
void FileOfRow(const std::string& path, const char* options, const char* coder, const char* encoder,
               const std::string& source) {
  const std::string magick = "/usr/bin/convert rose: -resize 123x45! " + std::string(options) + " '" + coder;
  if (!encoder) {
    EXPECT_EQ(test::Run(magick + path + "'"), 0);
    return;
  }
  const std::string made = path + "." + source;
  EXPECT_EQ(test::Run(magick + made + "'"), 0);
  std::string command = encoder;
  for (const auto& [word, file] : {std::pair{"{in}", made}, std::pair{"{out}", path}})
    for (size_t at; (at = command.find(word)) != std::string::npos;)
      command.replace(at, strlen(word), "'" + file + "'");
  EXPECT_EQ(test::Run(command + " >/dev/null 2>&1"), 0) << command;
}

TEST(ImageFactsTest, HeadersGiveTheSizeOfAFullDecodeAndTheFilesDepth) {
  formats::RegisterFileFormats();
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.Name);
    const std::string name = file.Name;
    const std::string extension = name.substr(name.rfind('.') + 1);
    const std::string path = TempPath("facts-" + name);
    FileOfRow(path, file.Options, file.Coder, file.Encoder, file.Source);
    const TImageFacts facts = FactsOf(path, extension);
    formats::TPicture picture;
    picture.LoadFromFile(path);
    EXPECT_EQ(facts.Width, picture.Width());
    EXPECT_EQ(facts.Height, picture.Height());
    EXPECT_EQ(facts.Width, file.Width);
    EXPECT_EQ(facts.Height, file.Height);
    EXPECT_EQ(facts.BitsPerPixel, file.Bits);
    EXPECT_EQ(facts.Frames, file.Frames);
    EXPECT_EQ(facts.Orientation.value_or(1), picture.Graphic()->Orientation());
    EXPECT_EQ(facts.Profile.value_or(false), file.Profile);
  }
}

// The pages of a TIFF file are the directories its chain links, each counted once: a link back
// to a page or outside the file ends the chain, in the program's reader as in libtiff.
TEST(ImageFactsTest, ATiffFilesPagesAreTheDirectoriesItsChainReaches) {
  formats::RegisterFileFormats();
  const auto le16 = [](const std::vector<uint8_t>& b, size_t at) { return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8; };
  const auto le32 = [&](const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; };
  for (const std::string compression : {"none", "zip"}) {
    SCOPED_TRACE(compression);
    const std::string made = TempPath("chain-" + compression + ".tif");
    ASSERT_EQ(test::Run("/usr/bin/convert rose: \\( +clone -flip \\) \\( +clone -flop \\) -compress " + compression +
                        " " + made),
              0);
    const std::vector<uint8_t> bytes = ReadFile(made);
    ASSERT_EQ(bytes[0], 'I');
    std::vector<uint32_t> directories{le32(bytes, 4)};
    std::vector<size_t> links;
    while (directories.back() != 0) {
      links.push_back(directories.back() + 2 + 12 * le16(bytes, directories.back()));
      directories.push_back(le32(bytes, links.back()));
    }
    ASSERT_EQ(links.size(), 3u);
    const struct {
      const char* Name;
      size_t Link;
      uint32_t To;
      int Pages;
    } kChains[] = {
        {"as written", links[2], 0, 3},
        {"the last page back to the first", links[2], directories[0], 3},
        {"the second page to itself", links[1], directories[1], 2},
        {"the first page outside the file", links[0], static_cast<uint32_t>(bytes.size() + 64), 1},
        {"the second page to the last byte", links[1], static_cast<uint32_t>(bytes.size() - 1), 2},
    };
    for (const auto& chain : kChains) {
      std::vector<uint8_t> linked = bytes;
      for (int i = 0; i < 4; ++i) linked[chain.Link + i] = static_cast<uint8_t>(chain.To >> (8 * i));
      const std::string path = TempPath("linked.tif");
      WriteFile(path, linked);
      EXPECT_EQ(FactsOf(path, "tif").Frames, chain.Pages) << chain.Name;
    }
  }
}

// A TIFF file's orientation and profile are its first page's fields, through either reader.
TEST(ImageFactsTest, ATiffFilesOrientationAndProfileAreItsFirstPagesFields) {
  formats::RegisterFileFormats();
  const struct {
    const char* Options;
    int Orientation;
    bool Profile;
  } kCases[] = {
      {"-compress none", 1, false},
      {"-orient RightTop -compress none", 6, false},
      {"-orient BottomLeft -compress zip -profile /usr/share/color/icc/ghostscript/srgb.icc", 4, true},
      {"-profile /usr/share/color/icc/ghostscript/srgb.icc -compress lzw", 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Options);
    const std::string path = TempPath("fields.tif");
    ASSERT_EQ(test::Run("/usr/bin/convert rose: " + std::string(c.Options) + " " + path), 0);
    const TImageFacts facts = FactsOf(path, "tif");
    formats::TPicture picture;
    picture.LoadFromFile(path);
    EXPECT_EQ(facts.Orientation, picture.Graphic()->Orientation());
    EXPECT_EQ(facts.Orientation, c.Orientation);
    EXPECT_EQ(facts.Profile, c.Profile);
  }
}

// A PNG file's chunks, each as it stands in the file: length, name, data and CRC.
std::vector<std::vector<uint8_t>> PngChunks(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length =
        size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 | file[at + 3];
    chunks.emplace_back(file.begin() + at, file.begin() + at + 12 + length);
    at += 12 + length;
  }
  return chunks;
}

std::string ChunkName(const std::vector<uint8_t>& chunk) { return std::string(chunk.begin() + 4, chunk.begin() + 8); }

// The orientation of a PNG file is its eXIf chunk's, before the image data or after them, where
// some writers put it and a decode finds it too; the profile is an iCCP chunk's.
TEST(ImageFactsTest, APngFilesOrientationAndProfileComeFromItsChunks) {
  formats::RegisterFileFormats();
  const std::string turned = TempPath("turned.png");
  ASSERT_EQ(test::Run("/usr/bin/convert rose: -profile /usr/share/color/icc/ghostscript/srgb.icc " + turned +
                      " && exiftool -q -q -overwrite_original -n -Orientation=6 " + turned),
            0);
  const std::vector<uint8_t> bytes = ReadFile(turned);
  std::vector<std::vector<uint8_t>> exifLast = PngChunks(bytes), plain;
  const auto exif =
      std::find_if(exifLast.begin(), exifLast.end(), [](const auto& c) { return ChunkName(c) == "eXIf"; });
  ASSERT_NE(exif, exifLast.end());
  std::rotate(exif, exif + 1, exifLast.end() - 1);  // just before IEND
  for (const auto& chunk : exifLast)
    if (ChunkName(chunk) != "eXIf" && ChunkName(chunk) != "iCCP") plain.push_back(chunk);
  const auto file = [&](const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> joined(bytes.begin(), bytes.begin() + 8);
    for (const auto& chunk : chunks) joined.insert(joined.end(), chunk.begin(), chunk.end());
    return joined;
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int Orientation;
    bool Profile;
  } kCases[] = {
      {"as exiftool writes it", bytes, 6, true},
      {"eXIf after the image data", file(exifLast), 6, true},
      {"neither", file(plain), 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string path = TempPath("chunks.png");
    WriteFile(path, c.Bytes);
    const TImageFacts facts = FactsOf(path, "png");
    formats::TPicture picture;
    picture.LoadFromFile(path);
    EXPECT_EQ(facts.Orientation, picture.Graphic()->Orientation());
    EXPECT_EQ(facts.Orientation, c.Orientation);
    EXPECT_EQ(facts.Profile, c.Profile);
  }
  // Cut short in its image data, or before its end, it is refused as a decode refuses it.
  for (const size_t cut : {size_t{800}, bytes.size() - 12, bytes.size() - 1}) {
    const std::string path = TempPath("cut.png");
    WriteFile(path, {bytes.begin(), bytes.begin() + cut});
    EXPECT_THROW(FactsOf(path, "png"), formats::Exception) << cut;
    formats::TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(path), formats::Exception) << cut;
  }
}

// PIL stores an icon's image as a PNG of the picture's own kind, where the directory says 32 bits.
TEST(ImageFactsTest, AnIconsPngImageTellsItsOwnDepth) {
  formats::RegisterFileFormats();
  const struct {
    const char* Mode;
    int Bits;
  } kIcons[] = {{"P", 1}, {"L", 8}, {"LA", 16}, {"RGB", 24}};  // a palette of one colour takes one bit
  for (const auto& icon : kIcons) {
    SCOPED_TRACE(icon.Mode);
    const std::string path = TempPath("facts-" + std::string(icon.Mode) + ".ico");
    ASSERT_EQ(test::Run("/usr/bin/python3 -c \"from PIL import Image; Image.new('" + std::string(icon.Mode) +
                        "', (40, 30)).save('" + path + "', sizes=[(40, 30)])\""),
              0);
    const TImageFacts facts = FactsOf(path, "ico");
    formats::TPicture picture;
    picture.LoadFromFile(path);
    EXPECT_EQ(facts.Width, picture.Width());
    EXPECT_EQ(facts.Height, picture.Height());
    EXPECT_EQ(facts.Height, 30);
    EXPECT_EQ(facts.BitsPerPixel, icon.Bits);
  }
}

// Headers cut short, of another format or with a size no picture has are refused as a decode
// refuses them.
TEST(ImageFactsTest, RefusesBrokenHeaders) {
  formats::RegisterFileFormats();
  const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"s;
  const std::string bmp = "BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s;
  const struct {
    const char* Extension;
    std::string Bytes;
  } kBroken[] = {
      {"png", ""},
      {"png", "GIF89a and more bytes than a PNG header holds"},
      {"png", png + "\0\0\0\0\0\0\0\x01\x08\x02\0\0\0"s},                          // no width
      {"png", png + "\0\x01\0\0\0\0\0\x01\x08\x02\0\0\0"s},                        // wider than PNG pictures go
      {"png", png + "\0\0\0\x01\0\0\0\x01\x03\x02\0\0\0"s},                        // no such depth
      {"jpg", "\xff\xd8\xff\xe0\0\x10JFIF"s},                                      // ends before the frame
      {"jpg", "\xff\xd8\xff\xda\0\x08"s + std::string(20, '\0')},                  // a scan before the frame
      {"jpg", "\xff\xd8\xff\xc0\0\x0b\x08\0\0\0\x10\x03"s},                        // no height
      {"bmp", bmp + "\x10\0\0\0\x10\0\0\0\x01\0\x07\0"s + std::string(30, '\0')},  // 7 bits
      {"bmp", "BA" + std::string(60, '\0')},
      {"gif", "GIF89a\x10\0"s},                        // no screen
      {"gif", "GIF89a\x10\0\x10\0\0\0\0;"s},           // no frame
      {"ppm", "P6 4 4 255\n" + std::string(47, 'x')},  // a byte short
      {"pgm", "P5 4 4 0\n" + std::string(16, 'x')},    // no maximum
      {"ppm", "P7 4 4 255\n" + std::string(48, 'x')},
      {"pcx", "\x0a\x05\x01\x08" + std::string(124, '\0')},  // no planes
      {"pcx", "\x0a\x05\x01\x08\0\0\0\0\xff\x0f\xff\x0f"s + std::string(53, '\0') + "\x03\x00\x10"s +
                  std::string(60, '\0') + "\xc1\x01"s},                                 // more rows than the data gives
      {"tga", "\0\0\x02\0\0\0\0\0\0\0\0\0\x04\0\x04\0\x18\0"s + std::string(47, 'x')},  // a byte short
      {"tga", "\0\0\x0a\0\0\0\0\0\0\0\0\0\xff\x0f\xff\x0f\x18\0\x81"s},                 // runs too few
      {"sgi", "\x01\xda\0\x01\0\x03\0\x04\0\x04\0\x03"s + std::string(500, '\0')},      // no tables
      {"psd", "8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x04\0\0\0\x04\0\x08\0\x03"s + std::string(14, '\0')},  // no pixels
      {"webp", "RIFF\x20\0\0\0WEBPVP8 "s},                                        // ends in the first chunk
      {"tif", "II*\0\x08\0\0\0\x01\0\0\x01\x03\0\x01\0\0\0\x10\0\0\0\0\0\0\0"s},  // width only
      {"avif",
       "\0\0\0\x18"
       "ftypavif\0\0\0\0avifmif1"s},  // no boxes after the type
      {"heic",
       "\0\0\0\x18"
       "ftypheic\0\0\0\0heicmif1\0\0\0\x40meta"s},  // cut in its boxes
      {"jxl", "\xff\x0a"s},                         // ends after the signature
      {"jxl", "\xff\x0a\0\0\0\0\0\0"s},             // a header of zeros
  };
  for (const auto& broken : kBroken) {
    const std::string path = TempPath("broken-facts." + std::string(broken.Extension));
    WriteFile(path, std::vector<uint8_t>(broken.Bytes.begin(), broken.Bytes.end()));
    EXPECT_THROW(FactsOf(path, broken.Extension), formats::Exception) << broken.Bytes.size();
  }
}

}  // namespace
}  // namespace kolbrix::test
