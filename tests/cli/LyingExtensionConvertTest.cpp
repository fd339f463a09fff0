// Files whose extension lies about their format: the converter reads them by their content and
// warns, and where the content is no other picture the refusal of the named reader stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

struct TDisguise {
  std::string Truthful;  // the file under the name of its format
  std::string Lying;     // the same bytes under another extension
};

TDisguise Disguised(const std::string& magickOutput, const std::string& name) {
  TDisguise files{FileMadeBy("/usr/bin/convert -seed 7 -size 40x30 plasma:fractal -depth 8", magickOutput),
                  TempPath(name)};
  WriteFile(files.Lying, ReadFile(files.Truthful));
  return files;
}

struct TRun {
  int Status;
  std::string Out;
  std::string Err;
};

TRun Converter(const std::string& arguments) {
  const std::string err = TempPath("lying.err");
  TRun run;
  run.Out = Output(std::string(KOLBRIX_CONVERT) + " " + arguments + " 2>" + err + "; echo $?");
  run.Status = std::stoi(run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1));
  run.Out.erase(run.Out.rfind('\n', run.Out.size() - 2) + 1);
  const std::vector<uint8_t> bytes = ReadFile(err);
  run.Err.assign(bytes.begin(), bytes.end());
  return run;
}

std::string Warning(const std::string& file, const std::string& format, const std::string& extension) {
  return file + ": warning: read as " + format + ": the content does not match the extension ." + extension + "\n";
}

TEST(LyingExtension, ConvertsByTheContentWithAWarning) {
  const struct {
    const char* Magick;
    const char* Name;
    const char* Format;
    const char* Extension;
    int Tolerance;  // ImageMagick upsamples JPEG colours otherwise
  } cases[] = {
      {"jpg:true.jpg", "photo.png", "JPEG", "png", 3}, {"png:true.png", "scan.pbm", "PNG", "pbm", 0},
      {"gif:true.gif", "logo.jpg", "GIF", "jpg", 0},   {"bmp3:true.bmp", "page.tif", "BMP", "tif", 0},
      {"tif:true.tif", "anim.GIF", "TIFF", "GIF", 0},  {"webp:true.webp", "photo.jpeg", "WebP", "jpeg", 0},
      {"png:true2.png", "icon.tga", "PNG", "tga", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDisguise files = Disguised(c.Magick, c.Name);
    const std::string output = TempPath("lying-out.bmp");
    const TRun run = Converter(files.Lying + " " + output);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, Warning(files.Lying, c.Format, c.Extension));
    EXPECT_LE(MaxChannelDifference(DecodeWithImageMagick(files.Truthful), DecodeWithImageMagick(output)), c.Tolerance);
  }
}

TEST(LyingExtension, InfoTellsTheContentWithAWarning) {
  const TDisguise jpeg = Disguised("jpg:info.jpg", "info-photo.png");
  const TRun run = Converter("--info " + jpeg.Lying);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, jpeg.Lying + ": JPEG 40x30, 24 bits per pixel\n");
  EXPECT_EQ(run.Err, Warning(jpeg.Lying, "JPEG", "png"));
}

// Content that is no picture, or a picture its own reader refuses too, fails as the named
// reader fails, with no word about the content.
TEST(LyingExtension, ContentThatIsNoOtherPictureKeepsTheRefusal) {
  const std::string garbage = TempPath("garbage.png");
  WriteFile(garbage, std::vector<uint8_t>(200, 0x5a));
  const std::string brokenJpeg = TempPath("broken-jpeg.png");
  WriteFile(brokenJpeg, {0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0});
  for (const std::string& file : {garbage, brokenJpeg}) {
    SCOPED_TRACE(file);
    const TRun run = Converter(file + " " + TempPath("refused-out.bmp"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with(file + ": ")) << run.Err;
    EXPECT_EQ(run.Err.find("read as"), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace kolbrix::test
