// Limits travel with each read: the same file is refused under a small limit and opens under the
// default, in any order and on several threads at once.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

// Larger than the small limit in every depth the writers keep, down to one byte per pixel.
constexpr int kSide = 1100;
const TReadContext kSmallLimit{.PixelBufferLimit = 1 << 20};

// Opens a file and decodes its pixels (some graphics decode only when first drawn).
void OpenAndDraw(const std::string& file, const TReadContext& context) {
  TPicture picture;
  picture.LoadFromFile(file, context);
  TBitmap pixels;
  DrawOntoWhite(*picture.Graphic(), pixels);
}

std::vector<std::string> WrittenFiles() {
  RegisterFileFormats();
  TBitmap image(kSide, kSide, pf24bit);
  image.Fill(RGB(30, 120, 200));
  std::vector<std::string> files;
  for (const TFormatDescriptor* format : FileFormatDescriptors()) {
    if (!format->CanWrite()) continue;
    files.push_back(test::TempPath("limit." + std::string(format->MainExtension())));
    format->Write(image, files.back(), TWriteOptions{}, DefaultWriteContext());
  }
  return files;
}

TEST(ReadContext, EveryFormatKeepsToTheLimitOfTheRead) {
  for (const std::string& file : WrittenFiles()) {
    SCOPED_TRACE(file);
    EXPECT_THROW(OpenAndDraw(file, kSmallLimit), Exception);
    EXPECT_NO_THROW(OpenAndDraw(file, DefaultReadContext()));
    EXPECT_THROW(OpenAndDraw(file, kSmallLimit), Exception);
  }
}

TEST(ReadContext, ReadsOnSeveralThreadsKeepTheirOwnLimits) {
  const std::string file = WrittenFiles().front();
  auto countOpened = [&file](const TReadContext& context, int& opened) {
    for (int i = 0; i < 8; ++i) {
      try {
        OpenAndDraw(file, context);
        ++opened;
      } catch (const Exception&) {
      }
    }
  };
  int openedSmall = 0, openedDefault = 0;
  std::thread small([&] { countOpened(kSmallLimit, openedSmall); });
  std::thread large([&] { countOpened(DefaultReadContext(), openedDefault); });
  small.join();
  large.join();
  EXPECT_EQ(openedSmall, 0);
  EXPECT_EQ(openedDefault, 8);
}

}  // namespace
}  // namespace kolbrix::formats
