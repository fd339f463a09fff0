/*
 * Turns raw figures into the French texts of the machine window, each with a leading blank, and
 * into percentages for its gauges. The functions keep no state. Disk sizes are written as plain
 * digits, while speed and memory sizes go through the number formatting with the separators the
 * caller passes.
 */
#include "sysinfo/ConfigureTexts.h"

#include <cmath>

namespace kolbrix::sysinfo {

namespace {

constexpr double kKilo = 1024;

// Kilobytes of a byte count; the -1 of an unreachable file system stays -1.
std::string KilobytesText(int64_t bytes) {
  // The sign needs its own test, since -1 / 1024 is 0 in integer division. The remainder is
  // dropped: 1535 bytes give 1.
  const std::string kilobytes = std::to_string(bytes < 0 ? -1 : bytes / 1024);
  return " " + kilobytes + " kilooctets";
}

int Share(double part, double whole) {
  // Without this, an empty disk would divide zero by zero, and the result has no valid conversion
  // to int.
  if (whole == 0) return 0;
  // Both shares are cut, not rounded, so they may add up to 99: 1 free of 3 gives 33 and 66.
  return static_cast<int>(std::trunc(part / whole * 100));
}

}  // namespace

std::string VersionText(const sysinfo::TSystemVersion& version) {
  return " Version n° " + std::to_string(version.Major) + "." + std::to_string(version.Minor);
}

TDiskFigures DiskFigures(const sysinfo::TDiskSpace& disk) {
  TDiskFigures figures;
  figures.FreeText = KilobytesText(disk.FreeBytes);
  figures.TotalText = KilobytesText(disk.TotalBytes);
  const double free = static_cast<double>(disk.FreeBytes), total = static_cast<double>(disk.TotalBytes);
  figures.FreeShare = Share(free, total);
  figures.UsedShare = Share(total - free, total);
  return figures;
}

std::string SpeedText(const sysinfo::TClockCount& count, const sysinfo::TNumberSeparators& separators) {
  const std::string megahertz = sysinfo::TwoDecimals(sysinfo::SpeedMHz(count), separators);
  return " " + megahertz + " MHz";
}

TMemoryTexts MemoryTexts(const sysinfo::TMemoryStatus& status, const sysinfo::TNumberSeparators& separators) {
  const auto megabytes = [&](uint64_t bytes) {
    // 8589934592 bytes become 8192 here; available memory below is divided only once and stays in
    // kilobytes.
    const std::string megabytes = sysinfo::GroupedInteger(static_cast<double>(bytes) / kKilo / kKilo, separators);
    return " " + megabytes + " mégaoctets";
  };
  TMemoryTexts texts;
  texts.TotalPhysical = megabytes(status.TotalPhysical);
  const std::string availableKilobytes =
      sysinfo::GroupedInteger(static_cast<double>(status.AvailablePhysical) / kKilo, separators);
  texts.AvailablePhysical = " " + availableKilobytes + " kilooctets";
  const std::string load = std::to_string(status.Load);
  texts.Load = " " + load + " %";
  texts.TotalVirtual = megabytes(status.TotalVirtual);
  return texts;
}

}  // namespace kolbrix::sysinfo
