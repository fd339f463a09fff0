#include "sysinfo/SystemFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace kolbrix::sysinfo {
namespace {

// The numbers of one line of a command's output, after its first words.
std::vector<int64_t> NumbersOf(const std::string& line) {
  std::istringstream words(line);
  std::vector<int64_t> numbers;
  std::string word;
  while (words >> word)
    if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) numbers.push_back(std::stoll(word));
  return numbers;
}

TEST(SystemFacts, AgreeWithTheSystemsOwnTools) {
  EXPECT_EQ(LoggedOnUserName(), test::Output("id -un | tr -d '\\n'"));
  EXPECT_EQ(ComputerName(), test::Output("uname -n | tr -d '\\n'"));
  EXPECT_EQ(SystemName(), "Linux");
  const TSystemVersion version = KernelVersion();
  EXPECT_EQ(std::to_string(version.Major) + "." + std::to_string(version.Minor),
            test::Output("uname -r | cut -d. -f1,2 | tr -d '\\n'"));
}

TEST(SystemFacts, DiskSpaceIsWhatDfSays) {
  const std::string folder = test::TempDir();
  // 1K-blocks, available; asked before and after, since other programs write meanwhile.
  const auto df = [&] { return NumbersOf(test::Output("df -k --output=size,avail '" + folder + "' | tail -1")); };
  const std::vector<int64_t> before = df();
  const TDiskSpace space = DiskSpaceOf(folder);
  const std::vector<int64_t> after = df();
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(space.TotalBytes / 1024, after[0]);
  // Between the two answers, with a megabyte of slack.
  const int64_t freeKilobytes = static_cast<int64_t>(space.FreeBytes / 1024);
  EXPECT_GE(freeKilobytes, std::min(before[1], after[1]) - 1024);
  EXPECT_LE(freeKilobytes, std::max(before[1], after[1]) + 1024);
}

TEST(SystemFacts, UnreachableFolderHasMinusOneBytes) {
  const TDiskSpace space = DiskSpaceOf(test::TempPath("no-such-folder"));
  EXPECT_EQ(space.FreeBytes, -1);
  EXPECT_EQ(space.TotalBytes, -1);
}

TEST(SystemFacts, MemoryIsWhatFreeSays) {
  const TMemoryStatus status = ReadMemoryStatus();
  // total, used, free, shared, buffers and cache, available; then the swap's total.
  const std::vector<int64_t> memory = NumbersOf(test::Output("free -b | grep '^Mem:'"));
  const std::vector<int64_t> swap = NumbersOf(test::Output("free -b | grep '^Swap:'"));
  ASSERT_EQ(memory.size(), 6u);
  ASSERT_FALSE(swap.empty());
  EXPECT_EQ(status.TotalPhysical, static_cast<uint64_t>(memory[0]));
  EXPECT_EQ(status.TotalVirtual, static_cast<uint64_t>(memory[0] + swap[0]));
  EXPECT_NEAR(static_cast<double>(status.AvailablePhysical), static_cast<double>(memory[5]), 256.0 * 1024 * 1024);
  EXPECT_GT(status.Load, 0);
  EXPECT_LT(status.Load, 100);
}

TEST(SystemFacts, MemoryStatusKeepsSixtyFourBitCounts) {
  struct TCase {
    const char* Meminfo;
    uint64_t TotalPhysical, AvailablePhysical, TotalVirtual;
    int Load;
  };
  constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
  const TMemoryStatus fallback{4 * kGiB, 1 * kGiB, 6 * kGiB, 0};
  const TCase cases[] = {
      // 64 GiB with 8 GiB of swap, well past what 32 bits hold.
      {"MemTotal:       67108864 kB\nMemFree:  1000 kB\nMemAvailable:   41943040 kB\nSwapTotal:       8388608 kB\n",
       64 * kGiB, 40 * kGiB, 72 * kGiB, 37},
      // An old kernel without MemAvailable, and no swap line: those come from sysinfo.
      {"MemTotal:        8388608 kB\nMemFree:        2097152 kB\n", 8 * kGiB, 1 * kGiB, 10 * kGiB, 87},
      // Nothing readable at all.
      {"", 4 * kGiB, 1 * kGiB, 6 * kGiB, 75},
      // A value that would overflow in bytes is passed over.
      {"MemTotal: 99999999999999999999 kB\n", 4 * kGiB, 1 * kGiB, 6 * kGiB, 75},
  };
  for (const TCase& c : cases) {
    const TMemoryStatus status = MemoryStatusOf(c.Meminfo, fallback);
    EXPECT_EQ(status.TotalPhysical, c.TotalPhysical) << c.Meminfo;
    EXPECT_EQ(status.AvailablePhysical, c.AvailablePhysical) << c.Meminfo;
    EXPECT_EQ(status.TotalVirtual, c.TotalVirtual) << c.Meminfo;
    EXPECT_EQ(status.Load, c.Load) << c.Meminfo;
  }
}

TEST(SystemFacts, KernelReleaseGivesMajorAndMinor) {
  struct TCase {
    const char* Release;
    int Major, Minor;
  };
  const TCase cases[] = {
      {"6.1.0-18-amd64", 6, 1}, {"5.15.153.1-microsoft-standard-WSL2", 5, 15}, {"4.19", 4, 19}, {"7", 7, 0}, {"", 0, 0},
      {"linux", 0, 0}};
  for (const TCase& c : cases) {
    const TSystemVersion version = ParseKernelRelease(c.Release);
    EXPECT_EQ(version.Major, c.Major) << c.Release;
    EXPECT_EQ(version.Minor, c.Minor) << c.Release;
  }
}

}  // namespace
}  // namespace kolbrix::sysinfo
