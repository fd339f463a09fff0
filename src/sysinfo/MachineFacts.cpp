#include "sysinfo/MachineFacts.h"

#include "platform/ProcessorFacts.h"

namespace kolbrix::sysinfo {

namespace {

const char* const kSystemFolder = "/usr";
const char* const kLibraryFolder = "/usr/lib";

}  // namespace

TMachineFacts CollectMachineFacts(const std::string& folder) {
  TMachineFacts facts;
  facts.UserName = platform::LoggedOnUserName();
  facts.ComputerName = platform::ComputerName();
  const std::string system = platform::SystemName();
  facts.Platform = system.empty() ? std::string() : " " + system;
  facts.Version = platform::KernelVersion();
  facts.SystemFolder = kSystemFolder;
  facts.LibraryFolder = kLibraryFolder;
  facts.Disk = platform::DiskSpaceOf(folder);
  facts.ProcessorName = platform::ProcessorName();
  facts.Mmx = platform::HasMmx(platform::StandardFeatureFlags());
  return facts;
}

}  // namespace kolbrix::sysinfo
