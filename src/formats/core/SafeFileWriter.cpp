#include "formats/core/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

namespace {

// As the kernel allows in one path.
constexpr int kMostLinks = 40;

// The file a path names once its symbolic links are followed; a link to nothing yet names the
// file it would create. Relative links are read from their own folder.
std::string FollowLinks(const std::string& fileName) {
  std::filesystem::path path(fileName);
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path.string();
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) return path.string();
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path.string();
}

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& fileName) : fileName_(fileName) {
  struct stat replaced {};
  if (stat(fileName_.c_str(), &replaced) != 0) {
    if (errno != ENOENT) Fail(errno);
    targetName_ = FollowLinks(fileName_);
    CreateBesideTarget(nullptr);
    return;
  }
  if (S_ISDIR(replaced.st_mode)) Fail(EISDIR);
  if (faccessat(AT_FDCWD, fileName_.c_str(), W_OK, AT_EACCESS) != 0) Fail(errno);
  if (!S_ISREG(replaced.st_mode)) {
    // Renaming over a terminal or a pipe would replace it, not write to it.
    stream_ = std::make_unique<TFileStream>(fileName_, fmCreate);
    return;
  }
  targetName_ = FollowLinks(fileName_);
  CreateBesideTarget(&replaced);
}

TSafeFileWriter::~TSafeFileWriter() {
  stream_.reset();
  if (!committed_ && !tempName_.empty()) std::remove(tempName_.c_str());
}

void TSafeFileWriter::Fail(int error) const {
  throw EFOpenError(FormatText("Impossible de créer le fichier %s. %s", fileName_.c_str(), std::strerror(error)));
}

// A new name in the target's folder, taken only when nothing is there yet, so that nothing
// already there (a link planted under the name, another save) is followed or overwritten.
void TSafeFileWriter::CreateBesideTarget(const struct stat* replaced) {
  const std::filesystem::path target(targetName_);
  const std::string name = target.filename().string();
  const std::string stem = (target.parent_path() / ("." + name + ".kolbrix-")).string();
  int handle = -1;
  for (int attempt = 0; handle < 0; ++attempt) {
    tempName_ = stem + std::to_string(getpid()) + "-" + std::to_string(attempt);
    handle = open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle < 0 && (errno != EEXIST || attempt >= 100)) {
      const int error = errno;
      tempName_.clear();
      Fail(error);
    }
  }
  if (replaced) {
    // Owner and group first: changing them may clear the set-id bits that the mode then restores.
    // Only the superuser may give the copy another owner; a user may still give it the group.
    if (fchown(handle, replaced->st_uid, replaced->st_gid) != 0) {
      [[maybe_unused]] const int groupKept = fchown(handle, static_cast<uid_t>(-1), replaced->st_gid);
    }
    fchmod(handle, replaced->st_mode & 07777);
  }
  // Its failures name the file being saved, not the hidden one.
  stream_ = std::make_unique<TFileStream>(handle, fileName_);
}

void TSafeFileWriter::Commit() {
  stream_->Close();
  if (tempName_.empty()) return;  // written in place
  if (std::rename(tempName_.c_str(), targetName_.c_str()) != 0) Fail(errno);
  committed_ = true;
}

}  // namespace kolbrix::formats
