/*
 * Streams the source into a TSafeFileWriter and calls Commit last, so that a failed copy never
 * gets that far.
 */
#include "app/FileCopy.h"

#include "formats/core/SafeFileWriter.h"
#include "formats/core/Streams.h"

namespace kolbrix::app {

void CopyFileReplacing(const std::string& source, const std::string& target) {
  formats::TFileStream from(source, formats::fmOpenRead);
  formats::TSafeFileWriter writer(target);
  writer.Stream().CopyFrom(from, 0);
  writer.Commit();
}

}  // namespace kolbrix::app
