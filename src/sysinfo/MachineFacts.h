#pragma once

#include <string>

#include "sysinfo/SystemFacts.h"

namespace kolbrix::sysinfo {

// The facts the machine window shows about the user, the system, a file system and the
// processor, gathered at once. The screen, the processor's speed and the memory are read apart:
// the first belongs to the window, the second takes half a second and the third is read every
// second.
struct TMachineFacts {
  std::string UserName;
  std::string ComputerName;
  std::string Platform;  // with its leading blank, as shown
  sysinfo::TSystemVersion Version;
  std::string SystemFolder;   // where the system's programs are
  std::string LibraryFolder;  // where its shared libraries are
  sysinfo::TDiskSpace Disk;
  std::string ProcessorName;
  bool Mmx = false;
};

// The facts of this machine, with the file system of folder.
TMachineFacts CollectMachineFacts(const std::string& folder);

}  // namespace kolbrix::sysinfo
