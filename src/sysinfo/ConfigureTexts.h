#pragma once

#include <string>

#include "platform/LocaleNumbers.h"
#include "platform/ProcessorFacts.h"
#include "platform/SystemFacts.h"

// The texts and gauge positions of the machine window, from the facts.
namespace kolbrix::sysinfo {

std::string VersionText(const platform::TSystemVersion& version);

// The free and total kilobytes, not grouped, and the free and used shares in per cent.
struct TDiskFigures {
  std::string FreeText;
  std::string TotalText;
  int FreeShare = 0;
  int UsedShare = 0;
};
TDiskFigures DiskFigures(const platform::TDiskSpace& disk);

std::string SpeedText(const platform::TClockCount& count, const platform::TNumberSeparators& separators);

struct TMemoryTexts {
  std::string TotalPhysical;
  std::string AvailablePhysical;
  std::string Load;
  std::string TotalVirtual;
};
TMemoryTexts MemoryTexts(const platform::TMemoryStatus& status, const platform::TNumberSeparators& separators);

}  // namespace kolbrix::sysinfo
