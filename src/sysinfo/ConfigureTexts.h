#pragma once

#include <string>

#include "sysinfo/LocaleNumbers.h"
#include "sysinfo/ProcessorFacts.h"
#include "sysinfo/SystemFacts.h"

// The texts and gauge positions of the machine window, from the facts.
namespace kolbrix::sysinfo {

std::string VersionText(const sysinfo::TSystemVersion& version);

// The free and total kilobytes, not grouped, and the free and used shares in per cent.
struct TDiskFigures {
  std::string FreeText;
  std::string TotalText;
  int FreeShare = 0;
  int UsedShare = 0;
};
TDiskFigures DiskFigures(const sysinfo::TDiskSpace& disk);

std::string SpeedText(const sysinfo::TClockCount& count, const sysinfo::TNumberSeparators& separators);

struct TMemoryTexts {
  std::string TotalPhysical;
  std::string AvailablePhysical;
  std::string Load;
  std::string TotalVirtual;
};
TMemoryTexts MemoryTexts(const sysinfo::TMemoryStatus& status, const sysinfo::TNumberSeparators& separators);

}  // namespace kolbrix::sysinfo
