/*
 * Asks the kernel and the C library for facts and turns the answers into plain values. A failed
 * query gives an empty text or a default value, not an error. Reading is kept apart from parsing:
 * ParseKernelRelease and MemoryStatusOf work on the text they are handed. For memory,
 * /proc/meminfo comes first and sysinfo fills in the figures it lacks.
 */
#include "sysinfo/SystemFacts.h"

#include <charconv>
#include <optional>
#include <vector>

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "sysinfo/KernelTexts.h"

namespace kolbrix::sysinfo {

namespace {

// The leading decimal number of a text; none when it does not start with a digit.
std::optional<uint64_t> LeadingNumber(std::string_view text, size_t* used = nullptr) {
  uint64_t value = 0;
  // For an unsigned type from_chars takes neither leading blanks nor a sign, and a number beyond
  // 64 bits is an error, so these give none as well.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  if (used) *used = static_cast<size_t>(end - text.data());
  return value;
}

// The byte count of one "Name:   1234 kB" line of /proc/meminfo.
std::optional<uint64_t> MeminfoBytes(std::string_view meminfo, std::string_view name) {
  const std::optional<std::string_view> field = FieldValue(meminfo, name);
  if (!field) return std::nullopt;
  size_t used = 0;
  const std::optional<uint64_t> value = LeadingNumber(*field, &used);
  if (!value) return std::nullopt;
  // The unit is looked for behind the digits: "1234 kB" gives 1234 * 1024 = 1263616 bytes.
  const bool kilobytes = field->substr(used).find("kB") != std::string_view::npos;
  uint64_t bytes = *value;
  // An overflow counts as a missing figure, which makes the caller use its fallback.
  if (kilobytes && __builtin_mul_overflow(*value, uint64_t{1024}, &bytes)) return std::nullopt;
  return bytes;
}

// Multiplies, stopping at the largest 64-bit value instead of wrapping to a small one.
uint64_t Times(uint64_t count, uint64_t unit) {
  uint64_t bytes = 0;
  return __builtin_mul_overflow(count, unit, &bytes) ? UINT64_MAX : bytes;
}

TMemoryStatus SysinfoStatus() {
  struct ::sysinfo info {};
  if (::sysinfo(&info) != 0) return {};
  const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  // Load stays 0 here; MemoryStatusOf works it out from the figures it finally chooses.
  TMemoryStatus status;
  status.TotalPhysical = Times(info.totalram, unit);
  // Widened before the addition, which could wrap where unsigned long has 32 bits.
  status.AvailablePhysical = Times(uint64_t{info.freeram} + info.bufferram, unit);
  status.TotalVirtual = Times(uint64_t{info.totalram} + info.totalswap, unit);
  return status;
}

int LoadOf(uint64_t total, uint64_t available) {
  // Keeps the division from a zero total and the unsigned subtraction from wrapping.
  if (total == 0 || available >= total) return 0;
  // Cut off, not rounded: 3 of 8 available is 62.5 and gives 62.
  return static_cast<int>(static_cast<long double>(total - available) * 100 / total);
}

}  // namespace

std::string LoggedOnUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error but a null found. The name points into buffer, so it is
  // copied into the result before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name;
}

std::string ComputerName() {
  char name[256] = {};
  // The last byte is held back and stays zero, so a cut-off name is still terminated.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string SystemName() {
  utsname names{};
  if (uname(&names) != 0) return {};
  return names.sysname;
}

TSystemVersion KernelVersion() {
  utsname names{};
  if (uname(&names) != 0) return {};
  return ParseKernelRelease(names.release);
}

TSystemVersion ParseKernelRelease(std::string_view release) {
  TSystemVersion version;
  size_t used = 0;
  const std::optional<uint64_t> major = LeadingNumber(release, &used);
  if (!major || *major > INT32_MAX) return version;
  version.Major = static_cast<int>(*major);
  // In "6.1.0-18-amd64" one character is used for the 6, and the minor number is read after the
  // point. Without a readable one Minor stays 0.
  if (used < release.size() && release[used] == '.') {
    const std::optional<uint64_t> minor = LeadingNumber(release.substr(used + 1));
    if (minor && *minor <= INT32_MAX) version.Minor = static_cast<int>(*minor);
  }
  return version;
}

TDiskSpace DiskSpaceOf(const std::string& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return {};
  // Block counts are in units of f_frsize; the preferred block size stands in only when that is 0.
  const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  const uint64_t free = Times(info.f_bavail, unit), total = Times(info.f_blocks, unit);
  // Also catches products that Times capped, so both figures become -1 together.
  if (free > INT64_MAX || total > INT64_MAX) return {};
  return {static_cast<int64_t>(free), static_cast<int64_t>(total)};
}

TMemoryStatus ReadMemoryStatus() { return MemoryStatusOf(FileText("/proc/meminfo"), SysinfoStatus()); }

TMemoryStatus MemoryStatusOf(std::string_view meminfo, const TMemoryStatus& fallback) {
  TMemoryStatus status;
  status.TotalPhysical = MeminfoBytes(meminfo, "MemTotal").value_or(fallback.TotalPhysical);
  status.AvailablePhysical = MeminfoBytes(meminfo, "MemAvailable").value_or(fallback.AvailablePhysical);
  // The fallback holds no swap figure of its own, so it is the difference of its totals, or 0
  // where that would wrap.
  const uint64_t fallbackSwap =
      fallback.TotalVirtual > fallback.TotalPhysical ? fallback.TotalVirtual - fallback.TotalPhysical : 0;
  const uint64_t swap = MeminfoBytes(meminfo, "SwapTotal").value_or(fallbackSwap);
  status.TotalVirtual = status.TotalPhysical > UINT64_MAX - swap ? UINT64_MAX : status.TotalPhysical + swap;
  status.Load = LoadOf(status.TotalPhysical, status.AvailablePhysical);
  return status;
}

}  // namespace kolbrix::sysinfo
