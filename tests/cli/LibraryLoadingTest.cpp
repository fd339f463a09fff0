// libavif, libheif, libjxl and libtiff are loaded by the converter only when a file needs them, and
// libsystemd by the capture tool only for the desktop portal, as the dynamic loader's
// own account (LD_DEBUG=files) shows; a library that cannot be loaded fails the files that need it, with its name, and
// no others.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

const char* const kLibraries[] = {KOLBRIX_LIBAVIF,        KOLBRIX_LIBHEIF, KOLBRIX_LIBJXL,
                                  KOLBRIX_LIBJXL_THREADS, KOLBRIX_LIBTIFF, KOLBRIX_LIBSYSTEMD};

struct TPhotos {
  std::string Png, Avif, Heic, Jxl;
  std::string Tiff, DeflateTiff;  // one the program's own reader reads, one only libtiff
};

const TPhotos& Photos() {
  static const TPhotos photos = [] {
    TPhotos made;
    made.Png = FileMadeBy("/usr/bin/convert rose:", "rose.png");
    made.Avif = FileMadeBy(">/dev/null avifenc -j 1 -s 10 '" + made.Png + "'", "rose.avif");
    made.Heic = FileMadeBy(">/dev/null heif-enc -q 50 '" + made.Png + "' -o", "rose.heic");
    made.Jxl = FileMadeBy(">/dev/null 2>&1 cjxl '" + made.Png + "'", "rose.jxl");
    made.Tiff = FileMadeBy("/usr/bin/convert rose: -compress LZW", "rose.tif");
    made.DeflateTiff = FileMadeBy("/usr/bin/convert rose: -compress Zip", "deflate.tif");
    return made;
  }();
  return photos;
}

// The libraries among kLibraries that a run of the converter (or of another program) with these
// arguments loads.
std::vector<std::string> LibrariesLoadedBy(const std::string& arguments, const char* program = KOLBRIX_CONVERT) {
  const std::string trace = Output("LD_DEBUG=files " + std::string(program) + " " + arguments + " 2>&1 >/dev/null");
  EXPECT_NE(trace.find("file="), std::string::npos) << "the loader tells what it loads";
  std::vector<std::string> loaded;
  for (const char* library : kLibraries)
    if (trace.find("file=" + std::string(library) + " ") != std::string::npos) loaded.push_back(library);
  return loaded;
}

TEST(LibraryLoadingTest, LoadsEachFormatsLibraryOnlyForItsFiles) {
  const TPhotos& photos = Photos();
  const struct {
    std::string Arguments;
    std::vector<std::string> Loaded;
  } cases[] = {
      {"--version", {}},
      {photos.Png + " " + TempPath("png.bmp"), {}},
      {"--info " + photos.Png, {}},
      {photos.Avif + " " + TempPath("avif.bmp"), {KOLBRIX_LIBAVIF}},
      {photos.Png + " " + TempPath("written.avif"), {KOLBRIX_LIBAVIF}},
      {photos.Heic + " " + TempPath("heic.bmp"), {KOLBRIX_LIBHEIF}},
      {photos.Jxl + " " + TempPath("jxl.bmp"), {KOLBRIX_LIBJXL, KOLBRIX_LIBJXL_THREADS}},
      {photos.Tiff + " " + TempPath("tif.bmp"), {}},
      {photos.DeflateTiff + " " + TempPath("deflate.bmp"), {KOLBRIX_LIBTIFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    EXPECT_EQ(LibrariesLoadedBy(c.Arguments), c.Loaded);
  }
  EXPECT_EQ(LibrariesLoadedBy("--version", KOLBRIX_CAPTURE), std::vector<std::string>{});
}

// A folder for LD_LIBRARY_PATH whose file of the library's name the loader finds first but cannot
// load, as a broken or foreign copy of the library would be.
std::string BrokenLibraryFolder(const char* library) {
  const std::string folder = TempPath("broken-libraries");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/" + library, {});
  return folder;
}

TEST(LibraryLoadingTest, AFileWhoseLibraryCannotBeLoadedFailsWithTheLibrarysName) {
  const TPhotos& photos = Photos();
  const struct {
    const char* Library;
    std::string Input;
    const char* Output;
    std::string Message;
  } cases[] = {
      {KOLBRIX_LIBAVIF, photos.Avif, "read.bmp", "AVIF: " KOLBRIX_LIBAVIF " could not be loaded: "},
      {KOLBRIX_LIBAVIF, photos.Png, "written.avif", "AVIF: " KOLBRIX_LIBAVIF " could not be loaded: "},
      {KOLBRIX_LIBHEIF, photos.Heic, "read.bmp", "HEIF: " KOLBRIX_LIBHEIF " could not be loaded: "},
      {KOLBRIX_LIBJXL, photos.Jxl, "read.bmp", "JPEG XL: " KOLBRIX_LIBJXL " could not be loaded: "},
      {KOLBRIX_LIBJXL_THREADS, photos.Jxl, "read.bmp", "JPEG XL: " KOLBRIX_LIBJXL_THREADS " could not be loaded: "},
      {KOLBRIX_LIBTIFF, photos.DeflateTiff, "read.bmp", "TIFF: " KOLBRIX_LIBTIFF " could not be loaded: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Library);
    const std::string folder = BrokenLibraryFolder(c.Library);
    const std::string output = TempPath(c.Output);
    std::filesystem::remove(output);
    const std::string messages = TempPath("messages.txt");
    EXPECT_EQ(test::Run("LD_LIBRARY_PATH=" + folder + " " + KOLBRIX_CONVERT + " " + c.Input + " " + output + " 2>" +
                        messages),
              1);
    const std::vector<std::string> lines = ReadLines(messages);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.Message), std::string::npos) << lines[0];
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // The capture tool asks the desktop portal only through libsystemd's D-Bus client.
  const std::string messages = TempPath("capture-messages.txt");
  EXPECT_EQ(test::Run("KOLBRIX_CAPTURE=portal LD_LIBRARY_PATH=" + BrokenLibraryFolder(KOLBRIX_LIBSYSTEMD) + " " +
                      KOLBRIX_CAPTURE + " screen " + TempPath("portal.png") + " 2>" + messages),
            1);
  const std::vector<std::string> lines = ReadLines(messages);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("D-Bus: " KOLBRIX_LIBSYSTEMD " could not be loaded: "), std::string::npos) << lines[0];
  // In a batch, the other files convert.
  const std::string out = TempPath("batch");
  std::filesystem::create_directories(out);
  std::filesystem::copy_file(photos.Png, out + "/other.png");
  EXPECT_EQ(test::Run("LD_LIBRARY_PATH=" + BrokenLibraryFolder(KOLBRIX_LIBJXL) + " " + KOLBRIX_CONVERT +
                      " -j 1 --to bmp " + photos.Jxl + " " + out + "/other.png 2>/dev/null"),
            1);
  EXPECT_TRUE(std::filesystem::exists(out + "/other.bmp"));
}

}  // namespace
}  // namespace kolbrix::test
