#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

struct TRun {
  int Status = -1;
  std::string FirstLine;  // of standard output, else of standard error
};

TRun Convert(const std::string& arguments) {
  const std::string out = TempPath("geometry.out"), err = TempPath("geometry.err");
  TRun run;
  run.Status = Run(std::string(KOLBRIX_CONVERT) + " " + arguments + " >" + out + " 2>" + err);
  std::vector<uint8_t> shown = ReadFile(out);
  if (shown.empty()) shown = ReadFile(err);
  run.FirstLine.assign(shown.begin(), shown.end());
  run.FirstLine = run.FirstLine.substr(0, run.FirstLine.find('\n'));
  return run;
}

std::string SizeOf(const std::string& file) { return Output("identify -format %wx%h '" + file + "'"); }

// ImageMagick's rose, 70 x 46.
std::string Rose() { return FileMadeBy("/usr/bin/convert rose:", "rose.bmp"); }

// Command lines as people type them, with the status, the first line they print and the size of
// the picture written.
TEST(ConvertGeometry, ResizesCropsAndTurnsAsAskedAndRefusesWhatItCannotDo) {
  // JPEG output: however the converter comes to write the file, it writes it resized.
  const std::string rose = Rose(), out = TempPath("sized.jpg");
  struct TCase {
    std::string Options;
    int Status;
    std::string FirstLine;
    std::string Size;
  };
  const TCase kCases[] = {
      {"--resize 35x35", 0, "", "35x23"},
      {"--resize=100", 0, "", "100x66"},
      {"--resize x10", 0, "", "15x10"},
      {"--resize 50%", 0, "", "35x23"},
      {"--resize 12.5%", 0, "", "9x6"},
      {"--resize 10x10!", 0, "", "10x10"},
      {"--resize '100x100>'", 0, "", "70x46"},
      {"--resize '30x30>'", 0, "", "30x20"},
      {"--crop 20x20+60+40", 0, "", "10x6"},
      {"--rotate 180", 0, "", "70x46"},
      // Crop, then turn, then resize, wherever the options stand.
      {"--resize 23 --rotate 270", 0, "", "23x35"},
      {"--resize 200% --rotate 90 --crop 40x20+0+0", 0, "", "40x80"},
      {"--crop 5x5+70+0", 1, rose + ": --crop 5x5+70+0 lies outside the picture (70x46)", ""},
      {"--resize 100000%", 1, rose + ": Image trop grande : 70000 x 46000 pixels", ""},
      {"--resize x1000000", 1,
       rose + ": --resize x1000000 would make a picture of 1521739x1000000 pixels, more than 1048576 on a side", ""},
      {"--resize 5x", 2, "kolbrix-convert: --resize takes WxH, WxH!, WxH>, W, xH or N%, such as 800x600 or 50%", ""},
      {"--resize 0x10", 2, "kolbrix-convert: --resize takes WxH, WxH!, WxH>, W, xH or N%, such as 800x600 or 50%", ""},
      {"--resize -50%", 2, "kolbrix-convert: --resize takes WxH, WxH!, WxH>, W, xH or N%, such as 800x600 or 50%", ""},
      {"--crop 10x10", 2, "kolbrix-convert: --crop takes WxH+X+Y, such as 640x480+10+20", ""},
      {"--crop 0x10+1+1", 2, "kolbrix-convert: --crop takes WxH+X+Y, such as 640x480+10+20", ""},
      {"--rotate 45", 2, "kolbrix-convert: --rotate takes 90, 180, 270, -90, -180 or -270", ""},
      {"--resiz 50%", 2, "kolbrix-convert: unrecognized option '--resiz'; did you mean '--resize'?", ""},
  };
  for (const TCase& c : kCases) {
    std::filesystem::remove(out);
    const TRun run = Convert(c.Options + " " + rose + " " + out);
    EXPECT_EQ(run.Status, c.Status) << c.Options;
    EXPECT_TRUE(run.FirstLine.starts_with(c.FirstLine) && (c.Status != 0 || run.FirstLine.empty()))
        << c.Options << ": " << run.FirstLine;
    EXPECT_EQ(std::filesystem::exists(out) ? SizeOf(out) : "", c.Size) << c.Options;
  }
}

// A crop that reaches past an edge keeps the part within the picture, as ImageMagick's does; a
// half turn is ImageMagick's too, pixel for pixel.
TEST(ConvertGeometry, CropsAtTheEdgesAndTurnsAsImageMagickDoes) {
  const std::string rose = Rose(), out = TempPath("cropped.bmp");
  const std::pair<const char*, const char*> kCases[] = {
      {"--crop 20x20+60+40", "-crop 20x20+60+40 +repage"},
      {"--crop 20x20-10-10", "-crop 20x20-10-10 +repage"},
      {"--crop 100x100-5-5", "-crop 100x100-5-5 +repage"},
      {"--crop 1x1+69+45", "-crop 1x1+69+45 +repage"},
      {"--rotate 180", "-rotate 180"},
      {"--crop 30x20+10+5 --rotate -180", "-crop 30x20+10+5 +repage -rotate 180"},
  };
  for (const auto& [options, magick] : kCases) {
    ASSERT_EQ(Convert(std::string(options) + " " + rose + " " + out).Status, 0) << options;
    EXPECT_EQ(FirstDifference(DecodeWithImageMagick(rose, magick), DecodeWithImageMagick(out)), "") << options;
  }
}

// The resized picture is ImageMagick's Lanczos resize within a level or two, and grey pictures
// stay grey.
TEST(ConvertGeometry, ResizesAsImageMagicksLanczosAndKeepsGreyPicturesGrey) {
  const std::string photo = FileMadeBy("/usr/bin/convert -seed 3 -size 300x200 plasma:fractal", "photo.png");
  const std::string out = TempPath("photo-small.png");
  ASSERT_EQ(Convert("--resize 64x64 " + photo + " " + out).Status, 0);
  EXPECT_LE(
      MaxChannelDifference(DecodeWithImageMagick(photo, "-filter Lanczos -resize 64x64"), DecodeWithImageMagick(out)),
      2);

  const std::string grey = FileMadeBy("/usr/bin/convert " + photo + " -colorspace Gray", "grey.jpg");
  const std::string smaller = TempPath("grey-small.png");
  ASSERT_EQ(Convert("--resize 50% " + grey + " " + smaller).Status, 0);
  EXPECT_EQ(Convert("--info " + smaller).FirstLine, smaller + ": PNG 150x100, 8 bits per pixel");
}

// A JPEG photo shrunk much is decoded at a smaller scale first: the result is still ImageMagick's
// resize of all its pixels, at the size the whole upright picture gives.
TEST(ConvertGeometry, ShrinksAJpegPhotoAsFromAllItsPixels) {
  const std::string photo =
      FileMadeBy("/usr/bin/convert -seed 8 -size 600x400 plasma:fractal -quality 95", "turned.jpg");
  ASSERT_EQ(test::Run("exiftool -q -m -overwrite_original -n -Orientation=6 '" + photo + "'"), 0);
  const std::pair<const char*, const char*> kCases[] = {
      {"--resize 64x64", "-auto-orient -filter Lanczos -resize 64x64"},
      {"--resize 10%", "-auto-orient -filter Lanczos -resize 10%"},
      {"--keep-orientation --resize 100", "-filter Lanczos -resize 100"},
  };
  for (const auto& [options, magick] : kCases) {
    const std::string out = TempPath("turned-small.png");
    ASSERT_EQ(Convert(std::string(options) + " " + photo + " " + out).Status, 0) << options;
    const TRgbImage expected = DecodeWithImageMagick(photo, magick), shrunk = DecodeWithImageMagick(out);
    EXPECT_LE(MeanChannelDifference(expected, shrunk), 1) << options;
    EXPECT_LE(MaxChannelDifference(expected, shrunk), 4) << options;
  }
}

// A batch resizes every file; a file the crop misses fails alone.
TEST(ConvertGeometry, ABatchCropsAndResizesEachFile) {
  const std::string folder = TempPath("geometry-batch");
  std::filesystem::create_directory(folder);
  const std::string rose = folder + "/rose.bmp", wizard = folder + "/wizard.gif", small = folder + "/small.gif";
  ASSERT_EQ(test::Run("/usr/bin/convert rose: " + rose + " && /usr/bin/convert wizard: -resize 120x " + wizard +
                      " && /usr/bin/convert -size 16x16 xc:red " + small),
            0);
  const TRun run = Convert("--to png -j 2 --crop 60x60+20+0 --resize 30x30 " + rose + " " + wizard + " " + small);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.FirstLine, small + ": --crop 60x60+20+0 lies outside the picture (16x16)");
  EXPECT_EQ(SizeOf(folder + "/rose.png"), "30x28");
  EXPECT_EQ(SizeOf(folder + "/wizard.png"), "30x30");
  EXPECT_FALSE(std::filesystem::exists(folder + "/small.png"));
}

}  // namespace
}  // namespace kolbrix::test
