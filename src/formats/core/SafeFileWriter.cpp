#include "formats/core/SafeFileWriter.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

namespace {

// As the kernel allows in one path.
constexpr int kMostLinks = 40;

std::atomic<bool> gNamedTemporaries{false};
std::atomic<unsigned> gTemporaryCount{0};

// Gives the new file the replaced one's extended attributes: its tags, its access lists. One the
// file system or the user's rights refuse on the new file is left behind, as cp -a does.
void CopyExtendedAttributes(const char* from, int to) {
  ssize_t size = listxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = listxattr(from, names.data(), names.size());
  std::vector<char> value;
  for (const char* name = names.data(); size > 0 && name < names.data() + size; name += std::strlen(name) + 1) {
    const ssize_t length = getxattr(from, name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    const ssize_t got = getxattr(from, name, value.data(), value.size());
    if (got >= 0) fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0);
  }
}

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

// ".NAME.kolbrix-PID-N", which tells whose file it is, or ".kolbrix-PID-N" where a long name would
// not leave room for it (names of up to NAME_MAX bytes save).
std::string TemporaryName(const std::string& name) {
  const std::string tail = "kolbrix-" + std::to_string(getpid()) + "-" + std::to_string(gTemporaryCount++);
  const std::string telling = "." + name + "." + tail;
  return telling.size() <= NAME_MAX ? telling : "." + tail;
}

// The named temporary files of the saves under way, for a signal handler to remove. A slot is
// free (0), being filled (1) or holds a file to remove (2); the handler reads only whole slots.
struct TUnfinishedFile {
  std::atomic<int> State{0};
  int Folder = -1;
  char Name[NAME_MAX + 1] = {};
};
constexpr int kMostUnfinished = 64;
TUnfinishedFile gUnfinished[kMostUnfinished];

void RemoveAndEnd(int signal) {
  RemoveUnfinishedFiles();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);  // delivered, with its usual end, once the handler returns
}

// Handles SIGINT and SIGTERM where nothing else does: a program with handlers of its own calls
// RemoveUnfinishedFiles itself.
void HandleStopSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (const int signal : {SIGINT, SIGTERM}) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
        continue;
      struct sigaction action {};
      action.sa_handler = RemoveAndEnd;
      sigemptyset(&action.sa_mask);
      sigaddset(&action.sa_mask, SIGINT);
      sigaddset(&action.sa_mask, SIGTERM);
      sigaction(signal, &action, nullptr);
    }
  });
}

// The slot that now holds the file, or -1 when all are taken (the file is then left to chance).
int RememberUnfinished(int folder, const std::string& name) {
  HandleStopSignals();
  for (int slot = 0; slot < kMostUnfinished; ++slot) {
    int free = 0;
    if (!gUnfinished[slot].State.compare_exchange_strong(free, 1)) continue;
    gUnfinished[slot].Folder = folder;
    std::snprintf(gUnfinished[slot].Name, sizeof gUnfinished[slot].Name, "%s", name.c_str());
    gUnfinished[slot].State = 2;
    return slot;
  }
  return -1;
}

}  // namespace

void RemoveUnfinishedFiles() noexcept {
  for (TUnfinishedFile& file : gUnfinished)
    if (file.State.load() == 2) unlinkat(file.Folder, file.Name, 0);
}

void TSafeFileWriter::UseNamedTemporaryFiles(bool named) { gNamedTemporaries = named; }

TSafeFileWriter::TSafeFileWriter(const std::string& fileName) : fileName_(fileName) {
  struct stat replaced {};
  if (stat(fileName_.c_str(), &replaced) != 0) {
    if (errno != ENOENT) Fail(errno);
    targetName_ = FollowLinks(fileName_);
    CreateOrClose(nullptr);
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
  CreateOrClose(&replaced);
}

// A constructor that fails runs no destructor: the handles it opened are closed here.
void TSafeFileWriter::CreateOrClose(const struct stat* replaced) {
  try {
    CreateBesideTarget(replaced);
  } catch (...) {
    Discard();
    throw;
  }
}

// Drops what an unfinished save made: its temporary file and its handles.
void TSafeFileWriter::Discard() {
  stream_.reset();
  if (!committed_ && !tempName_.empty()) unlinkat(folder_, tempName_.c_str(), 0);
  ForgetTemporary();
  if (unnamedFile_ >= 0) close(unnamedFile_);
  if (spoolFile_ >= 0) close(spoolFile_);
  if (folder_ >= 0) close(folder_);
}

TSafeFileWriter::~TSafeFileWriter() { Discard(); }

void TSafeFileWriter::Fail(int error) const {
  throw EFOpenError(FormatText("Impossible de créer le fichier %s. %s", fileName_.c_str(), std::strerror(error)));
}

void TSafeFileWriter::CreateBesideTarget(const struct stat* replaced) {
  const std::filesystem::path folder = std::filesystem::path(targetName_).parent_path();
  folder_ = open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) Fail(errno);
  // A file known under several names is rewritten where it is, so that every name sees the new data.
  if (replaced && replaced->st_nlink > 1) {
    SpoolElsewhere();
    return;
  }
  const int handle = gNamedTemporaries ? CreateNamed() : CreateUnnamed();
  if (handle < 0) {
    // A folder that takes no new file may still hold a file the user may write.
    const int error = errno;
    if (!replaced || (error != EACCES && error != EPERM)) Fail(error);
    SpoolElsewhere();
    return;
  }
  if (replaced && !TakeOwnerAndMode(handle, *replaced)) {
    close(handle);
    DropTemporary();
    SpoolElsewhere();
    return;
  }
  // Its failures name the file being saved, not the temporary one.
  stream_ = std::make_unique<TFileStream>(handle, fileName_);
}

// Gives the new file the replaced one's owner, group, permission bits and extended attributes. Owner and group first:
// changing them may clear the set-id bits that the mode then restores. Only the superuser may give
// the file another owner; false when the replaced file belongs to another user, whose file the
// rename would then hand to this one.
bool TSafeFileWriter::TakeOwnerAndMode(int handle, const struct stat& replaced) {
  if (fchown(handle, replaced.st_uid, replaced.st_gid) != 0) {
    if (replaced.st_uid != geteuid()) return false;
    [[maybe_unused]] const int groupKept = fchown(handle, static_cast<uid_t>(-1), replaced.st_gid);
  }
  fchmod(handle, replaced.st_mode & 07777);
  CopyExtendedAttributes(targetName_.c_str(), handle);
  return true;
}

// The new data wait in a file with no name in the temporary folder, and are copied over the
// target's own bytes once complete, which keeps the file's owner, links and place.
void TSafeFileWriter::SpoolElsewhere() {
  const char* folder = std::getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  int handle = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle < 0) {
    std::string name = std::string(folder) + "/.kolbrix-XXXXXX";
    handle = mkostemp(name.data(), O_CLOEXEC);
    if (handle >= 0) unlink(name.c_str());
  }
  if (handle < 0) Fail(errno);
  spoolFile_ = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (spoolFile_ < 0) {
    const int error = errno;
    close(handle);
    Fail(error);
  }
  stream_ = std::make_unique<TFileStream>(handle, fileName_);
}

void TSafeFileWriter::DropTemporary() {
  if (!tempName_.empty()) unlinkat(folder_, tempName_.c_str(), 0);
  tempName_.clear();
  ForgetTemporary();
  if (unnamedFile_ >= 0) close(unnamedFile_);
  unnamedFile_ = -1;
}

// A file with no name yet, or a named one where the file system has none such; -1 with errno
// when the folder takes none.
int TSafeFileWriter::CreateUnnamed() {
  const int handle = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (handle < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) return CreateNamed();
  if (handle < 0) return -1;
  unnamedFile_ = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (unnamedFile_ < 0) {
    const int error = errno;
    close(handle);
    Fail(error);
  }
  return handle;
}

// A new name in the target's folder, taken only when nothing is there yet, so that nothing
// already there (a link planted under the name, another save) is followed or overwritten; -1
// with errno when the folder takes none.
int TSafeFileWriter::CreateNamed() {
  const std::string name = std::filesystem::path(targetName_).filename().string();
  for (int attempt = 0;; ++attempt) {
    tempName_ = TemporaryName(name);
    unfinishedSlot_ = RememberUnfinished(folder_, tempName_);
    const int handle = openat(folder_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle >= 0) return handle;
    const int error = errno;
    tempName_.clear();
    ForgetTemporary();
    if (error != EEXIST || attempt >= 100) {
      errno = error;
      return -1;
    }
  }
}

// Gives the complete unnamed file a name in the target's folder.
void TSafeFileWriter::LinkUnder(const std::string& name) {
  const std::string handlePath = "/proc/self/fd/" + std::to_string(unnamedFile_);
  for (int attempt = 0;; ++attempt) {
    tempName_ = TemporaryName(name);
    unfinishedSlot_ = RememberUnfinished(folder_, tempName_);
    int linked = linkat(AT_FDCWD, handlePath.c_str(), folder_, tempName_.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, only a user who may read any folder may link a handle.
    if (linked != 0 && errno == ENOENT) linked = linkat(unnamedFile_, "", folder_, tempName_.c_str(), AT_EMPTY_PATH);
    if (linked == 0) return;
    const int error = errno;
    tempName_.clear();
    ForgetTemporary();
    if (error != EEXIST || attempt >= 100) Fail(error);
  }
}

void TSafeFileWriter::ForgetTemporary() {
  if (unfinishedSlot_ < 0) return;
  gUnfinished[unfinishedSlot_].State = 0;
  unfinishedSlot_ = -1;
}

void TSafeFileWriter::Commit() {
  stream_->Close();
  if (spoolFile_ >= 0) {
    CopyOverTarget();
    committed_ = true;
    return;
  }
  if (folder_ < 0) return;  // written in place
  const std::string name = std::filesystem::path(targetName_).filename().string();
  if (unnamedFile_ >= 0) LinkUnder(name);
  if (renameat(folder_, tempName_.c_str(), folder_, name.c_str()) != 0) Fail(errno);
  committed_ = true;
  ForgetTemporary();
}

}  // namespace kolbrix::formats

namespace kolbrix::formats {

// Writes the complete new data over the target's bytes. The space is taken first where the file
// system can, so that a full disk refuses the save before a byte of the target changes.
void TSafeFileWriter::CopyOverTarget() const {
  const int target = open(targetName_.c_str(), O_WRONLY | O_CLOEXEC);
  if (target < 0) Fail(errno);
  struct stat spool {};
  int error = fstat(spoolFile_, &spool) == 0 ? 0 : errno;
  if (!error && spool.st_size > 0 && fallocate(target, FALLOC_FL_KEEP_SIZE, 0, spool.st_size) != 0 &&
      errno != EOPNOTSUPP)
    error = errno;
  std::vector<char> buffer(size_t{1} << 20);
  for (off_t at = 0; !error && at < spool.st_size;) {
    const ssize_t got = pread(spoolFile_, buffer.data(), buffer.size(), at);
    if (got <= 0) error = got < 0 ? errno : EIO;
    for (ssize_t put = 0; !error && put < got;) {
      const ssize_t written = pwrite(target, buffer.data() + put, static_cast<size_t>(got - put), at + put);
      if (written < 0 && errno != EINTR) error = errno;
      if (written > 0) put += written;
    }
    at += std::max<ssize_t>(got, 0);
  }
  if (!error && ftruncate(target, spool.st_size) != 0) error = errno;
  if (!error && fsync(target) != 0) error = errno;
  if (close(target) != 0 && !error) error = errno;
  if (error) Fail(error);
}

}  // namespace kolbrix::formats
