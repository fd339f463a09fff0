#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the processor tells about itself: its name, its identification flags and its clock.
// Nothing here needs the toolkit.
namespace kolbrix::sysinfo {

// The name of the first processor in /proc/cpuinfo ("model name"); empty when there is none.
std::string ProcessorName();
std::string ProcessorNameOf(std::string_view cpuinfo);

// The standard feature flags (EDX) of identification function 1; none when the processor has no
// identification instruction, which every processor that is not an x86 lacks.
std::optional<uint32_t> StandardFeatureFlags();
// Whether the flags announce MMX (bit 23); no flags mean no.
bool HasMmx(std::optional<uint32_t> featureFlags);

// Clock cycles counted over a measured time.
struct TClockCount {
  uint64_t Cycles = 0;
  int64_t Microseconds = 0;
};
// Counts the time-stamp counter over a span of sleep, the calling thread raised to real-time
// priority for it where the system permits (and put back as it was). Where there is no such
// counter, the cycles follow from the kernel's current frequency of the first processor.
TClockCount CountProcessorClock(std::chrono::milliseconds span);
// The clock frequency in MHz; 0 for no time.
double SpeedMHz(const TClockCount& count);

}  // namespace kolbrix::sysinfo
