#include "formats/FormatRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

class FormatRegistrationTest : public testing::Test {
 protected:
  void SetUp() override { RegisterFileFormats(); }
};

TEST_F(FormatRegistrationTest, EveryRegisteredExtensionHasExactlyOneDescriptor) {
  std::set<std::string> registered;
  for (const TFileFormat& entry : TFileFormatsList::Instance().Entries()) {
    registered.insert(entry.Extension);
    int owners = 0;
    for (const TFormatDescriptor* format : FileFormatDescriptors()) {
      const TFormatExtension* own = format->FindExtension(entry.Extension);
      if (!own) continue;
      ++owners;
      // The entry carries the descriptor's facts: its class and description, or those of its
      // writing class.
      const bool reading = entry.GraphicClass == &format->GraphicClass() && entry.Description == own->Description;
      const bool writing = format->WriterClass && entry.GraphicClass == &format->WriterClass() &&
                           entry.Description == format->WriterDescription;
      EXPECT_TRUE(reading || writing) << entry.Extension << " " << entry.Description;
    }
    EXPECT_EQ(owners, 1) << entry.Extension;
  }
  // And every extension a descriptor names is registered, and opens with the descriptor's class.
  for (const TFormatDescriptor* format : FileFormatDescriptors())
    for (const TFormatExtension& own : format->Extensions) {
      EXPECT_TRUE(registered.count(std::string(own.Extension))) << own.Extension;
      EXPECT_EQ(TFileFormatsList::Instance().FindExt(std::string(own.Extension)), &format->GraphicClass())
          << own.Extension;
      EXPECT_EQ(FindFileFormat(own.Extension), format);
    }
}

TEST_F(FormatRegistrationTest, LookupsTakeAnyCaseAndKnowWhatIsWritten) {
  EXPECT_EQ(FindFileFormat("JPG")->Name, "JPEG");
  EXPECT_EQ(FindFileFormat("psp"), nullptr);
  EXPECT_EQ(FindFormatWriter("TIFF")->Name, "TIFF");
  // Read-only extensions of a writable format, and read-only formats, have no writer.
  EXPECT_EQ(FindFormatWriter("rle"), nullptr);
  EXPECT_EQ(FindFormatWriter("pcc"), nullptr);
  EXPECT_EQ(FindFormatWriter("psd"), nullptr);
  EXPECT_EQ(FindFormatWriter(""), nullptr);
}

// What a format writes opens again with the class its extension selects, at the same size.
TEST_F(FormatRegistrationTest, WrittenFilesOpenAgain) {
  TBitmap image(9, 5, pf24bit);
  image.Fill(RGB(200, 40, 10));
  for (const TFormatDescriptor* format : FileFormatDescriptors())
    for (const TFormatExtension& own : format->Extensions) {
      if (!format->Writes(own.Extension)) continue;
      const std::string file = test::TempPath("written." + std::string(own.Extension));
      format->Write(image, file, TWriteOptions{}, DefaultWriteContext());
      TPicture picture;
      picture.LoadFromFile(file);
      EXPECT_EQ(&picture.Graphic()->ClassType(), &format->GraphicClass()) << file;
      EXPECT_EQ(picture.Width(), 9) << file;
      EXPECT_EQ(picture.Height(), 5) << file;
    }
}

std::string FileText(const std::string& fileName) {
  const std::vector<uint8_t> bytes = test::ReadFile(fileName);
  return {bytes.begin(), bytes.end()};
}

// The extensions a shared-mime-info package gives each type.
std::map<std::string, std::set<std::string>> GlobsOf(const std::string& package) {
  std::map<std::string, std::set<std::string>> globs;
  const std::string text = FileText(package), typeStart = "<mime-type type=\"", globStart = "<glob pattern=\"*.";
  for (size_t at = text.find(typeStart); at != std::string::npos; at = text.find(typeStart, at)) {
    at += typeStart.size();
    const std::string type = text.substr(at, text.find('"', at) - at);
    const size_t typeEnd = text.find("</mime-type>", at);
    for (size_t glob = text.find(globStart, at); glob < typeEnd; glob = text.find(globStart, glob)) {
      glob += globStart.size();
      globs[type].insert(text.substr(glob, text.find('"', glob) - glob));
    }
  }
  return globs;
}

// The desktop entry offers the program for the types of the files it opens and their other names,
// and the desktop's own list or the program's names each of those files by its extension.
TEST_F(FormatRegistrationTest, TheDesktopEntryNamesTheTypeOfEveryFileThatOpens) {
  const std::string desktop = FileText(std::string(KOLBRIX_SOURCE_DIR) + "/src/app/desktop/kolbrix.desktop");
  const size_t line = desktop.find("\nMimeType=");
  ASSERT_NE(line, std::string::npos);
  std::set<std::string> offered;
  std::istringstream types(desktop.substr(line + 10, desktop.find('\n', line + 1) - line - 10));
  for (std::string type; std::getline(types, type, ';');) offered.insert(type);

  std::map<std::string, std::set<std::string>> globs = GlobsOf("/usr/share/mime/packages/freedesktop.org.xml");
  for (auto& [type, extensions] : GlobsOf(std::string(KOLBRIX_SOURCE_DIR) + "/src/app/desktop/kolbrix-mime.xml"))
    globs[type].insert(extensions.begin(), extensions.end());
  std::set<std::string> opened;
  for (const TFormatDescriptor* format : FileFormatDescriptors())
    for (const TFormatExtension& own : format->Extensions) {
      if (own.MimeType.empty()) continue;
      opened.insert(std::string(own.MimeType));
      EXPECT_TRUE(globs[std::string(own.MimeType)].count(std::string(own.Extension))) << own.Extension;
    }
  // Beside those, the entry names only other names of those types, the desktop's or the program's.
  std::map<std::string, std::string> aliases;
  std::ifstream systemAliases("/usr/share/mime/aliases");
  for (std::string alias, type; systemAliases >> alias >> type;) aliases[alias] = type;
  const std::string ownTypes = FileText(std::string(KOLBRIX_SOURCE_DIR) + "/src/app/desktop/kolbrix-mime.xml");
  const std::regex ownAlias("<mime-type type=\"([^\"]+)\">\\s*<alias type=\"([^\"]+)\"/>");
  for (std::sregex_iterator match(ownTypes.begin(), ownTypes.end(), ownAlias), end; match != end; ++match)
    aliases[(*match)[2]] = (*match)[1];
  for (const std::string& type : offered) EXPECT_TRUE(opened.count(type) || opened.count(aliases[type])) << type;
  EXPECT_TRUE(std::includes(offered.begin(), offered.end(), opened.begin(), opened.end()));
}

// Every format that opens files has a fuzz target that reads with its class.
TEST_F(FormatRegistrationTest, EveryReaderHasAFuzzTarget) {
  std::string targets;
  for (const auto& file : std::filesystem::recursive_directory_iterator(std::string(KOLBRIX_SOURCE_DIR) + "/fuzz"))
    if (file.path().filename().string().ends_with("Fuzzer.cpp")) targets += FileText(file.path().string());
  for (const TFormatDescriptor* format : FileFormatDescriptors()) {
    const std::string name(format->GraphicClass().Name);
    EXPECT_TRUE(std::regex_search(targets, std::regex("\\b" + name + "\\b"))) << format->Name << ": " << name;
  }
}

// Threads that register at once (a batch of conversions, a program and its workers) register
// every format once.
TEST(FormatRegistrationThreads, RegisterEveryEntryOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(RegisterFileFormats);
  for (std::thread& thread : threads) thread.join();
  std::set<std::pair<std::string, const TGraphicClass*>> seen;
  for (const TFileFormat& entry : TFileFormatsList::Instance().Entries())
    EXPECT_TRUE(seen.insert({entry.Extension, entry.GraphicClass}).second) << entry.Extension;
  EXPECT_EQ(TFileFormatsList::Instance().FindExt("gif")->Name, "TGIFGraphic");
}

}  // namespace
}  // namespace kolbrix::formats
