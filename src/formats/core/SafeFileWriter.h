#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "formats/core/Streams.h"

namespace kolbrix::formats {

// Writes a file beside its target and renames it over the target once complete, so that a
// failed save never destroys what was there. Replacing keeps the file system's promises: a target
// the user may not write is refused before anything is written, a symbolic link is written
// through (the file it names is replaced, beside that file), the replaced file keeps its
// permission bits (and its owner and group where the user may keep them), and something that is
// not a plain file (a terminal, a pipe) is written into directly. Errors name the path as given.
class TSafeFileWriter {
 public:
  explicit TSafeFileWriter(const std::string& fileName);
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  TStream& Stream() { return *stream_; }
  void Commit();

 private:
  [[noreturn]] void Fail(int error) const;
  void CreateBesideTarget(const struct stat* replaced);

  std::string fileName_;
  std::string targetName_;
  std::string tempName_;
  std::unique_ptr<TFileStream> stream_;
  bool committed_ = false;
};

}  // namespace kolbrix::formats
