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
//
// The new data go to a file with no name in the target's folder, which the system drops if the
// program dies before it is complete, whatever the signal; it gets a short hidden name only once
// complete, for as long as renaming it takes. Where the file system has no such files, a hidden
// named file takes their place and is removed when SIGINT or SIGTERM stops the program.
//
// A file that renaming cannot replace, or would give to another owner, is written in place once
// the new data are complete, as careful editors do: a writable file in a folder that takes no new
// file, and another user's file the user may write (only the superuser may keep its owner on a
// new file). The new data wait meanwhile in the temporary folder.
class TSafeFileWriter {
 public:
  explicit TSafeFileWriter(const std::string& fileName);
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  TStream& Stream() { return *stream_; }
  void Commit();

  // Tests: write through a named temporary file, as on a file system without unnamed ones.
  static void UseNamedTemporaryFiles(bool named);

 private:
  [[noreturn]] void Fail(int error) const;
  void CreateOrClose(const struct stat* replaced);
  void CreateBesideTarget(const struct stat* replaced);
  void Discard();
  bool TakeOwnerAndMode(int handle, const struct stat& replaced);
  void SpoolElsewhere();
  void DropTemporary();
  void CopyOverTarget() const;
  int CreateUnnamed();
  int CreateNamed();
  void LinkUnder(const std::string& name);
  void ForgetTemporary();

  std::string fileName_;
  std::string targetName_;
  int folder_ = -1;       // the target's folder
  std::string tempName_;  // in the folder; empty while the file has no name
  int unnamedFile_ = -1;  // a second handle on the unnamed file, to give it a name
  int spoolFile_ = -1;    // written in place: a second handle on the new data, kept elsewhere
  int unfinishedSlot_ = -1;
  std::unique_ptr<TFileStream> stream_;
  bool committed_ = false;
};

// Removes the named temporary files of the saves under way. Safe in a signal handler: a program
// that handles SIGINT or SIGTERM itself calls this before it ends.
void RemoveUnfinishedFiles() noexcept;

}  // namespace kolbrix::formats
