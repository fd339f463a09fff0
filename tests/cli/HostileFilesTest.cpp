// Small files that claim huge pictures: the converter refuses each before it allocates for it,
// within a few megabytes of what it takes to convert a tiny picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CraftedFiles.h"
#include "support/MeasuredConversion.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

// Converts input to a bitmap file.
TMeasuredRun Convert(const std::string& input) { return RunMeasuredConverter({input, TempPath("hostile-output.bmp")}); }

std::string Crafted(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string file = TempPath(name);
  WriteFile(file, bytes);
  return file;
}

// A valid CUT picture beside a palette file of 3 GB that holds nothing (a sparse file).
std::string CutWithHugePalette() {
  const std::string file = Crafted("hostile-palette.cut", CraftedCut(4, 2));
  const std::string palette = TempPath("hostile-palette.pal");
  WriteFile(palette, {});
  if (truncate(palette.c_str(), int64_t{3} << 30) != 0) ADD_FAILURE() << "no sparse palette file";
  return file;
}

// Made with one row, or small enough to leave unpainted, the same files are pictures.
TEST(HostileFiles, TheirSmallCopiesOpen) {
  for (const std::string& file :
       {Crafted("small-strips.tif", TiffOfOneSharedRow(300, 1)), Crafted("small-rows.sgi", SgiOfOneSharedRow(300, 200)),
        Crafted("small-rows.rla", RlaOfOneSharedRow(300, 1)),
        Crafted("small-rle4.bmp", CraftedRleBmp(300, 200, 4, {0, 1}))}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Convert(file).Status, 0);
  }
}

TEST(HostileFiles, AreRefusedWithinAFewMegabytes) {
  const TMeasuredRun tiny = Convert(Crafted("hostile-tiny.jpg", CraftedJpeg(64, 32, 4, true)));
  ASSERT_EQ(tiny.Status, 0);
  const struct {
    const char* Name;
    std::string File;
  } cases[] = {
      {"progressive JPEG header, 18900 x 18900, no scan data",
       Crafted("hostile-progressive.jpg", CraftedJpeg(18900, 18900, 0, true))},
      {"baseline JPEG header, 18900 x 18900, a few bytes of scan data",
       Crafted("hostile-baseline.jpg", CraftedJpeg(18900, 18900, 16, false))},
      {"RLE4 bitmap, 65535 x 32000, end of bitmap at once",
       Crafted("hostile-rle4.bmp", CraftedRleBmp(65535, 32000, 4, {0, 1}))},
      {"RLE8 bitmap, 30000 x 30000, runs for a tenth of it",
       Crafted("hostile-rle8.bmp", CraftedRleBmp(30000, 30000, 8, RunsOf255(30000 * 3000 / 255)))},
      {"CUT beside a sparse 3 GB palette file", CutWithHugePalette()},
      {"TIFF of 18900 strips at one row", Crafted("hostile-strips.tif", TiffOfOneSharedRow(18900, 18900))},
      {"SGI whose rows all point at one row", Crafted("hostile-rows.sgi", SgiOfOneSharedRow(18900, 18900))},
      {"RLA whose rows all point at one row", Crafted("hostile-rows.rla", RlaOfOneSharedRow(18900, 18900))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TMeasuredRun run = Convert(c.File);
    EXPECT_EQ(run.Status, 1);
    EXPECT_LT(run.PeakKilobytes - tiny.PeakKilobytes, 8 * 1024);
  }
}

// A grey JPEG of side x side pixels of one level, made by cjpeg: 64 MB of pixels in 750 KB at 8000.
std::string UniformJpeg(const std::string& name, int side) {
  const std::string file = TempPath(name);
  const std::string size = std::to_string(side);
  EXPECT_EQ(test::Run("(printf 'P5 " + size + " " + size + " 255\\n'; head -c " + std::to_string(side * side) +
                      " /dev/zero) | cjpeg -outfile " + file),
            0);
  return file;
}

// The limit is told with the picture's size and how to change it, and --max-pixels changes it.
TEST(HostileFiles, ThePixelLimitIsToldAndChangedOnTheCommandLine) {
  const std::string picture = UniformJpeg("limit.jpg", 100), output = TempPath("limit.bmp");
  const std::string convert = std::string(KOLBRIX_CONVERT) + " ";
  EXPECT_EQ(Output(convert + "--max-pixels 9K " + picture + " " + output + " 2>&1"),
            picture +
                ": Image trop grande : 100 x 100 pixels demandent 10000 octets, la limite est de 9216 octets "
                "(kolbrix-convert --max-pixels N, ou la variable KOLBRIX_MAX_PIXELS=N pour la fenêtre, la changent)\n");
  EXPECT_EQ(test::Run(convert + "--max-pixels=10K " + picture + " " + output), 0);
  EXPECT_EQ(Output(convert + "--max-pixels 1.5G " + picture + " " + output + " 2>&1 | head -1"),
            "kolbrix-convert: --max-pixels must be a number of bytes such as 2G\n");
}

// The threads of a batch share the limit: three pictures that each take most of it are converted
// one after another, within the memory one takes, instead of three times that at once.
TEST(HostileFiles, ABatchKeepsItsPicturesWithinOneLimit) {
  std::vector<std::string> batch = {"--max-pixels", "100M", "--to", "bmp", "-j", "3"};
  for (const char* name : {"share-1.jpg", "share-2.jpg", "share-3.jpg"}) batch.push_back(UniformJpeg(name, 8000));
  const TMeasuredRun one = RunMeasuredConverter({batch[6], TempPath("share-alone.bmp")});
  ASSERT_EQ(one.Status, 0);
  const TMeasuredRun shared = RunMeasuredConverter(batch);
  EXPECT_EQ(shared.Status, 0);
  EXPECT_LT(shared.PeakKilobytes, one.PeakKilobytes + 32 * 1024);
  for (const char* name : {"share-1.bmp", "share-2.bmp", "share-3.bmp"})
    EXPECT_EQ(std::filesystem::file_size(TempPath(name)), 64001078u) << name;
}

// A pipe with no writer and an endless device are refused at once, alone and in a batch.
TEST(HostileFiles, PipesAndDevicesAreRefusedWithoutWaiting) {
  const std::string pipe = TempPath("no-writer.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string device = TempPath("endless.png");
  std::filesystem::create_symlink("/dev/zero", device);
  const std::string convert = std::string("timeout 20 ") + KOLBRIX_CONVERT + " ";
  for (const std::string& input : {pipe, device}) {
    SCOPED_TRACE(input);
    const std::string message = Output(convert + input + " " + TempPath("from-pipe.bmp") + " 2>&1");
    EXPECT_EQ(message, input + ": Impossible d'ouvrir le fichier " + input + " : ce n'est pas un fichier ordinaire\n");
  }
  EXPECT_EQ(test::Run(convert + "--to bmp --out " + TempDir() + " " + pipe + " " + device + " 2>/dev/null"), 1);
}

}  // namespace
}  // namespace kolbrix::test
