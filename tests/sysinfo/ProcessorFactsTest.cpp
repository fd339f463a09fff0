/*
 * Compares the processor's name and MMX flag with /proc/cpuinfo and its clock rate with wide
 * bounds, and feeds the functions behind them fixed input whose answer does not depend on the
 * machine.
 */
#include "sysinfo/ProcessorFacts.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace kolbrix::sysinfo {
namespace {

TEST(ProcessorFacts, NameIsTheFirstModelNameOfCpuinfo) {
  EXPECT_EQ(ProcessorName(), test::Output("grep -m1 '^model name' /proc/cpuinfo | sed 's/^[^:]*: *//' | tr -d '\\n'"));
  // The blanks after 2.00GHz are trimmed, and the second processor's name is ignored.
  EXPECT_EQ(ProcessorNameOf("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7 CPU @ "
                            "2.00GHz  \nprocessor\t: 1\nmodel name\t: Other\n"),
            "Intel(R) Core(TM) i7 CPU @ 2.00GHz");
  // An ARM machine's cpuinfo has no model name.
  EXPECT_EQ(ProcessorNameOf("processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n"), "");
}

TEST(ProcessorFacts, MmxFollowsTheFeatureFlags) {
  EXPECT_FALSE(HasMmx(std::nullopt)) << "no identification instruction";
  // All bits are set but 23, the MMX one.
  EXPECT_FALSE(HasMmx(0xFF7FFFFFu));
  EXPECT_TRUE(HasMmx(1u << 23));
  const bool listed = test::Run("grep -m1 '^flags' /proc/cpuinfo | grep -qw mmx") == 0;
  EXPECT_EQ(HasMmx(StandardFeatureFlags()), listed);
}

TEST(ProcessorFacts, ClockIsCountedOverTheMeasuredTime) {
  const TClockCount count = CountProcessorClock(std::chrono::milliseconds(50));
  EXPECT_GE(count.Microseconds, 50000);
  const double mhz = SpeedMHz(count);
  // The bounds are wide because the real rate differs from machine to machine.
  EXPECT_GT(mhz, 100);
  EXPECT_LT(mhz, 10000);
  EXPECT_DOUBLE_EQ(SpeedMHz({2993250000u, 500000}), 5986.5);
  EXPECT_EQ(SpeedMHz({1000, 0}), 0) << "no time, no speed";
}

}  // namespace
}  // namespace kolbrix::sysinfo
