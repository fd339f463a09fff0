// How the desktop names and opens the picture files the program reads, asked through xdg-mime and
// xdg-open in a private data folder that holds only the desktop's own list of types, the
// program's entry and its types. GNOME's way names a file by the shared MIME database, the
// generic way by the file command: the entry must claim the names of both.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "formats/FormatRegistration.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

namespace fs = std::filesystem;

const std::string kEntry = std::string(KOLBRIX_SOURCE_DIR) + "/src/app/desktop/kolbrix.desktop";
const std::string kTypes = std::string(KOLBRIX_SOURCE_DIR) + "/src/app/desktop/kolbrix-mime.xml";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The types the entry offers to open.
std::set<std::string> OfferedTypes() {
  std::ifstream entry(kEntry);
  std::set<std::string> offered;
  for (std::string line; std::getline(entry, line);) {
    if (!line.starts_with("MimeType=")) continue;
    std::istringstream types(line.substr(9));
    for (std::string type; std::getline(types, type, ';');) offered.insert(type);
  }
  return offered;
}

// The ImageMagick coder that writes a sample of the extension's files, where it is not the
// extension itself.
const std::map<std::string, std::string> kSampleCoders = {
    {"win", "tga"}, {"vst", "tga"}, {"vda", "tga"}, {"icb", "tga"},   {"pdd", "psd"},  {"pcc", "pcx"}, {"rgba", "sgi"},
    {"rgb", "sgi"}, {"bw", "sgi"},  {"dib", "bmp"}, {"heif", "heic"}, {"jpeg", "jpg"}, {"tiff", "tif"}};

class DesktopTypesTest : public testing::Test {
 protected:
  // A data folder of the user's with the program's entry and types, and one of the system's with
  // nothing but the desktop's own list of types, so that no other program on this machine claims
  // a type.
  static void SetUpTestSuite() {
    root_ = test::TempPath("desktop");
    fs::create_directories(root_ + "/home/applications");
    fs::create_directories(root_ + "/home/mime/packages");
    fs::create_directories(root_ + "/system/mime/packages");
    fs::create_directories(root_ + "/config");
    fs::create_directories(root_ + "/bin");
    fs::copy_file(kEntry, root_ + "/home/applications/kolbrix.desktop");
    fs::copy_file(kTypes, root_ + "/home/mime/packages/kolbrix.xml");
    fs::copy_file("/usr/share/mime/packages/freedesktop.org.xml", root_ + "/system/mime/packages/freedesktop.org.xml");
    for (const char* folder : {"/home/mime", "/system/mime"})
      ASSERT_EQ(test::Run("update-mime-database " + root_ + folder + " >/dev/null 2>&1"), 0);
    ASSERT_EQ(test::Run("update-desktop-database " + root_ + "/home/applications"), 0);
    // The program the entry starts, found on the PATH: here one that notes what it was given.
    std::ofstream(root_ + "/bin/kolbrix") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << root_ << "/started.tmp\n"
                                          << "mv " << root_ << "/started.tmp " << root_ << "/started\n";
    fs::permissions(root_ + "/bin/kolbrix", fs::perms::owner_all);
  }

  // A command run in the private folders, on one desktop ("GNOME", or "" for the generic way).
  static std::string InDesktop(const std::string& desktop, const std::string& command) {
    return "env HOME=" + root_ + " XDG_DATA_HOME=" + root_ + "/home XDG_DATA_DIRS=" + root_ + "/system" +
           " XDG_CONFIG_HOME=" + root_ + "/config XDG_CONFIG_DIRS=" + root_ + "/config" +
           " XDG_CURRENT_DESKTOP=" + desktop + " DISPLAY=:0 PATH=" + root_ + "/bin:$PATH " + command;
  }
  static std::string FileType(const std::string& desktop, const std::string& file) {
    return Trimmed(test::Output(InDesktop(desktop, "xdg-mime query filetype " + Quoted(file) + " 2>/dev/null")));
  }
  static std::string DefaultApplication(const std::string& type) {
    return Trimmed(test::Output(InDesktop("", "xdg-mime query default " + type)));
  }

  // A picture with the extension: written by ImageMagick or cjxl where they write its format,
  // else a few bytes that only the extension names.
  static std::string Sample(const std::string& extension) {
    const std::string file = root_ + "/picture." + extension;
    const auto coder = kSampleCoders.find(extension);
    const std::string format = coder == kSampleCoders.end() ? extension : coder->second;
    if (format == "jxl") {
      const std::string png = root_ + "/picture-for-jxl.png";
      if (test::Run("/usr/bin/convert -size 16x16 gradient:red-blue " + png + " && cjxl -q 90 " + png + " " + file +
                    " >/dev/null 2>&1") == 0)
        return file;
    } else if (test::Run("/usr/bin/convert -size 16x16 gradient:red-blue " + format + ":" + file + " 2>/dev/null") ==
               0) {
      return file;
    }
    test::WriteFile(file, {0x00, 0x9c, 0x01, 0xfe, 0x42, 0x00, 0x17, 0x80});
    return file;
  }

  static std::string root_;
};

std::string DesktopTypesTest::root_;

// Each extension the program reads is named by the desktop with the extension's own type, which
// the entry claims, and the program is what opens it; so is each name the file command gives
// such a picture.
TEST_F(DesktopTypesTest, TheProgramOpensEveryReadableExtensionByEachNameOfItsType) {
  RegisterFileFormats();
  const std::set<std::string> offered = OfferedTypes();
  int namedByFile = 0;
  for (const TFormatDescriptor* format : FileFormatDescriptors())
    for (const TFormatExtension& own : format->Extensions) {
      if (own.MimeType.empty()) continue;
      const std::string file = Sample(std::string(own.Extension));
      const std::string desktopType = FileType("GNOME", file);
      EXPECT_EQ(desktopType, own.MimeType) << file;
      EXPECT_TRUE(offered.count(desktopType)) << file << ": " << desktopType;
      EXPECT_EQ(DefaultApplication(desktopType), "kolbrix.desktop") << desktopType;
      const std::string fileType = FileType("", file);
      if (fileType == "application/octet-stream") continue;  // a format the file command does not know
      ++namedByFile;
      EXPECT_TRUE(offered.count(fileType)) << file << ": " << fileType;
      EXPECT_EQ(DefaultApplication(fileType), "kolbrix.desktop") << fileType;
    }
  EXPECT_GE(namedByFile, 20);
}

// xdg-open starts the program with the file, on GNOME's way and on the generic one, where the
// file command calls a PCX picture image/x-pcx and the desktop's list image/vnd.zbrush.pcx.
TEST_F(DesktopTypesTest, OpeningAPcxFileStartsTheProgram) {
  const std::string file = Sample("pcx");
  for (const std::string desktop : {"", "GNOME"}) {
    fs::remove(root_ + "/started");
    ASSERT_EQ(test::Run(InDesktop(desktop, "xdg-open " + Quoted(file) + " >/dev/null 2>&1")), 0) << desktop;
    for (int wait = 0; wait < 100 && !fs::exists(root_ + "/started"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream started(root_ + "/started");
    std::string argument;
    std::getline(started, argument);
    EXPECT_EQ(argument, file) << "desktop " << desktop;
  }
}

}  // namespace
}  // namespace kolbrix::formats
