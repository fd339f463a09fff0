/*
 * Prints what ReadFileFacts tells of each file, as a plain line or a JSON object. A file's facts
 * are all read before its line is printed, so a failed read gives only an error, and the loop goes
 * on to the next file.
 */
#include "cli/InfoReport.h"

#include <cstdio>
#include <exception>

#include "cli/CommandLine.h"
#include "cli/ImageFiles.h"
#include "cli/JsonText.h"

namespace kolbrix::cli {

namespace {

// Starts with a comma, so it can only follow a first member. The value must already be JSON:
// strings go through JsonString first.
std::string Member(const char* name, const std::string& value) { return ",\"" + std::string(name) + "\":" + value; }

std::string FactsJson(const std::string& file, const formats::TFileFacts& read, const std::string& warning) {
  const formats::TImageFacts& facts = read.Facts;
  std::string json = "{\"file\":" + JsonString(file) + Member("format", JsonString(read.Format)) +
                     Member("width", std::to_string(facts.Width)) + Member("height", std::to_string(facts.Height));
  // Facts that are not known are left out rather than given as 0 or null.
  if (facts.BitsPerPixel > 0) json += Member("bits", std::to_string(facts.BitsPerPixel));
  json += Member("frames", std::to_string(facts.Frames));
  if (facts.Orientation) json += Member("orientation", std::to_string(*facts.Orientation));
  if (facts.Profile) json += Member("profile", *facts.Profile ? "true" : "false");
  if (!warning.empty()) json += Member("warning", JsonString(warning));
  return json + "}";
}

}  // namespace

int PrintInfo(const std::vector<std::string>& files, bool json) {
  // Set by a failure and not reset by later files, so one bad file decides the exit status.
  int status = kExitOk;
  for (const std::string& file : files) {
    try {
      std::string warning;
      const formats::TFileFacts facts = ReadFileFacts(file, warning);
      if (json) {
        std::printf("%s\n", FactsJson(file, facts, warning).c_str());
        continue;
      }
      if (!warning.empty()) FileWarning(file, warning);
      std::printf("%s: %s\n", file.c_str(), formats::DescribeImage(facts.Format, facts.Facts).c_str());
    } catch (const std::exception& e) {
      if (!json) {
        status = FileFailed(file, e.what());
        continue;
      }
      std::printf("{\"file\":%s,\"error\":%s}\n", JsonString(file).c_str(), JsonString(e.what()).c_str());
      status = kExitFileFailed;
    }
  }
  return status;
}

}  // namespace kolbrix::cli
