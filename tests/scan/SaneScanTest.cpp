// Scans from SANE's test device and compares with what scanimage gives for the same settings.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "scan/SaneLibrary.h"
#include "scan/ScanPicture.h"
#include "scan/ScanTransfer.h"
#include "support/SaneTestDevice.h"
#include "support/TestSupport.h"

namespace kolbrix::scan {
namespace {

using scan::TSaneLibrary;

class SaneScanTest : public testing::Test {
 protected:
  void SetUp() override {
    test::SaneTestDeviceConfig();
    library_ = TSaneLibrary::Load("libsane.so.1");
    ASSERT_NE(library_, nullptr);
    ASSERT_TRUE(library_->Initialise());
  }

  std::unique_ptr<TSaneLibrary> library_;
};

struct TSettings {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Options;
};
void PrintTo(const TSettings& s, std::ostream* out) { *out << s.Name; }

class SaneScanMatchesScanimage : public SaneScanTest, public testing::WithParamInterface<TSettings> {};

TEST_P(SaneScanMatchesScanimage, SamePicture) {
  const TSettings& settings = GetParam();
  const auto device = library_->Open("test:0");
  ASSERT_NE(device, nullptr);
  std::string arguments;
  for (const auto& [name, value] : settings.Options) {
    ASSERT_TRUE(device->SetOption(name, value)) << name;
    arguments += " --" + name + "='" + value + "'";
  }
  TScanPicture picture;
  scan::TProgress progress;
  ASSERT_EQ(TransferPicture(*device, picture, progress), TTransferResult::Picture);
  const auto bitmap = picture.Finish();

  const std::string pnm = test::TempPath(std::string(settings.Name) + ".pnm");
  ASSERT_EQ(test::Run("SANE_CONFIG_DIR='" + test::SaneTestDeviceConfig() + "' scanimage -d test:0 --format=pnm" +
                      arguments + " > '" + pnm + "'"),
            0);
  const test::TRgbImage expected = test::DecodeWithImageMagick(pnm, "-strip");
  const test::TRgbImage actual = test::ToRgb(*bitmap);
  ASSERT_EQ(actual.Width, expected.Width);
  ASSERT_EQ(actual.Height, expected.Height);
  // ImageMagick scales 16-bit samples by 255 / 65535, the scan keeps their high byte.
  EXPECT_LE(test::MaxChannelDifference(expected, actual), 1) << test::FirstDifference(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SaneScanMatchesScanimage,
    testing::Values(
        TSettings{"Colour", {{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "75"}}},
        TSettings{"Grey", {{"mode", "Gray"}, {"test-picture", "Color pattern"}, {"resolution", "60"}}},
        TSettings{"Grey16", {{"mode", "Gray"}, {"depth", "16"}, {"test-picture", "Color pattern"}}},
        TSettings{"Colour16", {{"mode", "Color"}, {"depth", "16"}, {"test-picture", "Color pattern"}}},
        TSettings{"LineArt", {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Grid"}, {"resolution", "100"}}},
        TSettings{
            "ThreePasses",
            {{"mode", "Color"}, {"three-pass", "yes"}, {"three-pass-order", "GBR"}, {"test-picture", "Color pattern"}}},
        // Odd pixel counts and small reads.
        TSettings{"SmallReads",
                  {{"mode", "Color"},
                   {"read-limit", "yes"},
                   {"read-limit-size", "37"},
                   {"test-picture", "Color pattern"},
                   {"resolution", "71"}}}),
    [](const testing::TestParamInfo<TSettings>& info) { return std::string(info.param.Name); });

// Ends the process with a message when it is still alive at the deadline: a transfer that hangs
// inside the scanner library, perhaps on a lock a stopped thread kept, can be failed no gentler
// way (nothing is allocated on the way out).
class TDeadline {
 public:
  TDeadline(std::chrono::seconds limit, const std::string& what)
      : message_("\n" + what + " did not return within " + std::to_string(limit.count()) + " s\n"),
        watch_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            [[maybe_unused]] const ssize_t written = write(2, message_.data(), message_.size());
            std::_Exit(1);
          }
        }) {}
  ~TDeadline() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    watch_.join();
  }

 private:
  const std::string message_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread watch_;
};

// A cancel right after the device started, while its reader thread sets itself up.
TEST_F(SaneScanTest, CancelStopsTheTransfer) {
  const auto device = library_->Open("test:0");
  ASSERT_NE(device, nullptr);
  const TDeadline deadline(std::chrono::seconds(60), "a cancelled scan and the next one");
  TScanPicture cancelled;
  scan::TProgress progress;
  progress.Cancel();
  EXPECT_EQ(TransferPicture(*device, cancelled, progress), TTransferResult::Cancelled);
  // The device is ready for the next scan.
  TScanPicture next;
  scan::TProgress going;
  EXPECT_EQ(TransferPicture(*device, next, going), TTransferResult::Picture);
}

TEST_F(SaneScanTest, DeviceErrorsAreFailures) {
  const auto device = library_->Open("test:0");
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetOption("read-return-value", "SANE_STATUS_IO_ERROR"));
  TScanPicture picture;
  scan::TProgress progress;
  EXPECT_EQ(TransferPicture(*device, picture, progress), TTransferResult::Failed);
}

TEST_F(SaneScanTest, SettingsOfTheDevice) {
  const auto device = library_->Open("test:0");
  ASSERT_NE(device, nullptr);
  const auto mode = device->OptionChoices("mode");
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->Current, "Gray");
  EXPECT_EQ(mode->Values, (std::vector<std::string>{"Gray", "Color"}));
  // A fixed-point range: its bounds and the usual resolutions between them.
  EXPECT_TRUE(device->SetOption("resolution", "300"));
  EXPECT_EQ(device->Option("resolution"), "300");
  const auto resolution = device->OptionChoices("resolution");
  ASSERT_TRUE(resolution);
  EXPECT_EQ(resolution->Current, "300");
  EXPECT_EQ(resolution->Values,
            (std::vector<std::string>{"1", "50", "75", "100", "150", "200", "300", "400", "600", "1200"}));
  EXPECT_FALSE(device->SetOption("mode", "Infrared"));
  EXPECT_FALSE(device->SetOption("resolution", "beaucoup"));
  EXPECT_FALSE(device->SetOption("no-such-setting", "1"));
  // Inactive settings are not offered.
  EXPECT_FALSE(device->Option("three-pass"));
}

TEST(SaneLibraryTest, MissingLibraryIsNotLoaded) {
  EXPECT_EQ(TSaneLibrary::Load("libsane-absent.so.1"), nullptr);
  // A library without the scanner entry points.
  EXPECT_EQ(TSaneLibrary::Load("libz.so.1"), nullptr);
}

}  // namespace
}  // namespace kolbrix::scan
