#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the kernel and the C library tell about the user, the machine, its file systems and its
// memory. Nothing here needs the toolkit.
namespace kolbrix::sysinfo {

// The name of the user the program runs as; empty when the user database has no entry.
std::string LoggedOnUserName();
std::string ComputerName();
// The kernel's name, as uname gives it ("Linux").
std::string SystemName();

struct TSystemVersion {
  int Major = 0;
  int Minor = 0;
};
// The running kernel's version, and the version at the start of a release text ("6.1.0-18-amd64").
TSystemVersion KernelVersion();
TSystemVersion ParseKernelRelease(std::string_view release);

// Bytes of the file system that holds a folder: those available to the user and all of them;
// both -1 when the folder cannot be reached.
struct TDiskSpace {
  int64_t FreeBytes = -1;
  int64_t TotalBytes = -1;
};
TDiskSpace DiskSpaceOf(const std::string& folder);

// The memory figures in bytes. Virtual memory is what the system can give to programs: physical
// memory and swap together.
struct TMemoryStatus {
  uint64_t TotalPhysical = 0;
  uint64_t AvailablePhysical = 0;
  uint64_t TotalVirtual = 0;
  int Load = 0;  // per cent of the physical memory in use
};
TMemoryStatus ReadMemoryStatus();
// The status from /proc/meminfo's text; the figures it lacks come from the fallback (sysinfo's).
TMemoryStatus MemoryStatusOf(std::string_view meminfo, const TMemoryStatus& fallback);

}  // namespace kolbrix::sysinfo
