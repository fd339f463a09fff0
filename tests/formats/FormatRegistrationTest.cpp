#include "formats/FormatRegistration.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
      format->Write(image, file, TWriteOptions{});
      TPicture picture;
      picture.LoadFromFile(file);
      EXPECT_EQ(&picture.Graphic()->ClassType(), &format->GraphicClass()) << file;
      EXPECT_EQ(picture.Width(), 9) << file;
      EXPECT_EQ(picture.Height(), 5) << file;
    }
}

}  // namespace
}  // namespace kolbrix::formats
