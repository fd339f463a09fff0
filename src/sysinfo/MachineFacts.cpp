/*
 * Gathers the facts by calling the separate queries one after another; a query that finds nothing
 * leaves its own field empty or at its default and does not stop the others.
 */
#include "sysinfo/MachineFacts.h"

#include "sysinfo/ProcessorFacts.h"

namespace kolbrix::sysinfo {

namespace {

const char* const kSystemFolder = "/usr";
const char* const kLibraryFolder = "/usr/lib";

}  // namespace

TMachineFacts CollectMachineFacts(const std::string& folder) {
  TMachineFacts facts;
  facts.UserName = sysinfo::LoggedOnUserName();
  facts.ComputerName = sysinfo::ComputerName();
  const std::string system = sysinfo::SystemName();
  // The blank is added only to a name that was found, so a failed query leaves the text empty.
  facts.Platform = system.empty() ? std::string() : " " + system;
  facts.Version = sysinfo::KernelVersion();
  facts.SystemFolder = kSystemFolder;
  facts.LibraryFolder = kLibraryFolder;
  facts.Disk = sysinfo::DiskSpaceOf(folder);
  facts.ProcessorName = sysinfo::ProcessorName();
  facts.Mmx = sysinfo::HasMmx(sysinfo::StandardFeatureFlags());
  return facts;
}

}  // namespace kolbrix::sysinfo
