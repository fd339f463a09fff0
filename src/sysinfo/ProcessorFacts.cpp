#include "sysinfo/ProcessorFacts.h"

#include <cstdlib>
#include <thread>

#include <pthread.h>
#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define KOLBRIX_X86 1
#endif

#include "sysinfo/KernelTexts.h"

namespace kolbrix::sysinfo {

namespace {

// While it lives, the calling thread runs at real-time priority if it may; the old scheduling
// comes back however much of the raise was granted.
class TRaisedPriority {
 public:
  TRaisedPriority() {
    saved_ = pthread_getschedparam(pthread_self(), &policy_, &param_) == 0;
    if (!saved_) return;
    sched_param raised{};
    raised.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &raised);
  }
  ~TRaisedPriority() {
    if (saved_) pthread_setschedparam(pthread_self(), policy_, &param_);
  }
  TRaisedPriority(const TRaisedPriority&) = delete;
  TRaisedPriority& operator=(const TRaisedPriority&) = delete;

 private:
  bool saved_ = false;
  int policy_ = SCHED_OTHER;
  sched_param param_{};
};

#ifdef KOLBRIX_X86
uint64_t CycleCounter() { return __rdtsc(); }
uint64_t CyclesBetween(uint64_t start, uint64_t end, int64_t) { return end - start; }
#else
uint64_t CycleCounter() { return 0; }
// The current frequency in kHz, times the milliseconds counted.
uint64_t CyclesBetween(uint64_t, uint64_t, int64_t microseconds) {
  const uint64_t kilohertz =
      std::strtoull(FileText("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq").c_str(), nullptr, 10);
  return kilohertz * static_cast<uint64_t>(microseconds) / 1000;
}
#endif

}  // namespace

std::string ProcessorName() { return ProcessorNameOf(FileText("/proc/cpuinfo")); }

std::string ProcessorNameOf(std::string_view cpuinfo) {
  return std::string(FieldValue(cpuinfo, "model name").value_or(std::string_view()));
}

std::optional<uint32_t> StandardFeatureFlags() {
#ifdef KOLBRIX_X86
  // __get_cpuid first makes sure the instruction exists (the ID flag can be toggled) and that
  // function 1 is within its range.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return edx;
#endif
  return std::nullopt;
}

bool HasMmx(std::optional<uint32_t> featureFlags) { return featureFlags && (*featureFlags & (1u << 23)) != 0; }

TClockCount CountProcessorClock(std::chrono::milliseconds span) {
  using Clock = std::chrono::steady_clock;
  const TRaisedPriority raised;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const uint64_t startCycles = CycleCounter();
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(span);
  const uint64_t endCycles = CycleCounter();
  const Clock::time_point end = Clock::now();
  TClockCount count;
  count.Microseconds = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
  count.Cycles = CyclesBetween(startCycles, endCycles, count.Microseconds);
  return count;
}

double SpeedMHz(const TClockCount& count) {
  if (count.Microseconds <= 0) return 0;
  return static_cast<double>(count.Cycles) / static_cast<double>(count.Microseconds);
}

}  // namespace kolbrix::sysinfo
