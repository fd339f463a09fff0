/*
 * Checks the French texts made from disk, memory, speed and version figures against strings worked
 * out beforehand. Disk and version texts take no separators, so plain tests cover them. Memory and
 * speed texts take those of a locale, so the parameterized fixture runs them once with French and
 * once with C separators.
 */
#include "sysinfo/ConfigureTexts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kolbrix::sysinfo {
namespace {

using sysinfo::NumberSeparators;
using sysinfo::TNumberSeparators;

constexpr int64_t kGiB = 1024ll * 1024 * 1024;

TEST(ConfigureTexts, DiskFiguresAreUngroupedKilobytesAndTruncatedShares) {
  struct TCase {
    sysinfo::TDiskSpace Disk;
    const char* Free;
    const char* Total;
    int FreeShare, UsedShare;
  };
  // Kilobytes and shares are cut, not rounded: the extra 1023 bytes vanish, and 6 of 3000 GiB is
  // 0.2 % free and 99.8 % used, given as 0 and 99. The two shares therefore need not add up to
  // 100.
  const TCase cases[] = {
      {{2 * kGiB, 8 * kGiB}, " 2097152 kilooctets", " 8388608 kilooctets", 25, 75},
      // Above 4 GiB of free space nothing wraps.
      {{6 * kGiB + 1023, 3000 * kGiB}, " 6291456 kilooctets", " 3145728000 kilooctets", 0, 99},
      // Unreachable: the -1 of both counts stays visible, the gauges show 100 and 0.
      {{-1, -1}, " -1 kilooctets", " -1 kilooctets", 100, 0},
      // A file system without blocks (a kernel one) has no shares.
      {{0, 0}, " 0 kilooctets", " 0 kilooctets", 0, 0},
  };
  for (const TCase& c : cases) {
    const TDiskFigures figures = DiskFigures(c.Disk);
    EXPECT_EQ(figures.FreeText, c.Free);
    EXPECT_EQ(figures.TotalText, c.Total);
    EXPECT_EQ(figures.FreeShare, c.FreeShare) << c.Free;
    EXPECT_EQ(figures.UsedShare, c.UsedShare) << c.Free;
  }
}

struct TLocaleCase {
  const char* Locale;
  const char* Thousands;
  const char* Decimal;
};

void PrintTo(const TLocaleCase& value, std::ostream* out) { *out << value.Locale; }

class ConfigureTextsInLocale : public testing::TestWithParam<TLocaleCase> {
 protected:
  std::string Grouped(const std::string& digits) const {
    std::string text = digits;
    // Works from the right, so that an insertion does not move the positions still to come:
    // 1234567 is split at 4, then at 1. Up to three digits stay whole.
    for (size_t at = text.size() > 3 ? text.size() - 3 : 0; at > 0; at = at > 3 ? at - 3 : 0)
      text.insert(at, GetParam().Thousands);
    return text;
  }
  TNumberSeparators separators_ = NumberSeparators(GetParam().Locale);
};

TEST_P(ConfigureTextsInLocale, MemoryFiguresAreGroupedWithTheLocalesSeparator) {
  ASSERT_EQ(separators_.Decimal, GetParam().Decimal) << "locale " << GetParam().Locale << " is missing";
  sysinfo::TMemoryStatus status;
  status.TotalPhysical = 536870912;
  // One byte short of 4 GiB, about 4095.999 megabytes, which rounds up to 4096.
  status.TotalVirtual = 4294967295u;
  status.AvailablePhysical = 123456789;  // 120563.27 kilobytes
  status.Load = 37;
  const TMemoryTexts texts = MemoryTexts(status, separators_);
  EXPECT_EQ(texts.TotalPhysical, " 512 mégaoctets");
  const std::string totalVirtual = Grouped("4096"), available = Grouped("120563");
  EXPECT_EQ(texts.TotalVirtual, " " + totalVirtual + " mégaoctets");
  EXPECT_EQ(texts.AvailablePhysical, " " + available + " kilooctets");
  EXPECT_EQ(texts.Load, " 37 %");
  // A machine with 64 GiB.
  status.TotalPhysical = 64 * kGiB;
  const std::string largeTotal = Grouped("65536");
  EXPECT_EQ(MemoryTexts(status, separators_).TotalPhysical, " " + largeTotal + " mégaoctets");
}

TEST_P(ConfigureTextsInLocale, SpeedHasTwoDecimalsWithTheLocalesSeparator) {
  // 2993250000 ticks in 500000 microseconds are 5986.5 MHz; the thousands are not grouped here.
  EXPECT_EQ(SpeedText({2993250000u, 500000}, separators_), std::string(" 5986") + GetParam().Decimal + "50 MHz");
  // Counts past 32 bits stay whole.
  EXPECT_EQ(SpeedText({6000000000u, 2000000}, separators_), std::string(" 3000") + GetParam().Decimal + "00 MHz");
}

// A locale name such as fr_FR.UTF-8 holds characters that gtest does not allow in test names, so
// the index picks a plain one.
INSTANTIATE_TEST_SUITE_P(Locales, ConfigureTextsInLocale,
                         testing::Values(TLocaleCase{"fr_FR.UTF-8", "\u202f", ","}, TLocaleCase{"C", "", "."}),
                         [](const auto& info) { return info.index == 0 ? "French" : "C"; });

TEST(ConfigureTexts, VersionIsMajorDotMinor) { EXPECT_EQ(VersionText({6, 1}), " Version n° 6.1"); }

}  // namespace
}  // namespace kolbrix::sysinfo
