/*
 * Moves bytes to and from memory or files behind one interface: the base class builds exact-length
 * transfers, fixed-order integers and copies on the Read, Write and Seek that each kind of stream
 * supplies. Short transfers surface as exceptions in ReadBuffer and WriteBuffer, so the helpers
 * above them check nothing themselves. Memory streams grow as they are written; file streams
 * buffer through stdio, so a write may fail only later, and Close must be called to learn whether
 * the data reached the disk.
 */
#include "formats/core/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "formats/core/ByteOrder.h"
#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

// Measures by seeking to the end and back, so the stream must be seekable; the position is
// restored before returning.
int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

// All or nothing: one Read must give the full count. A zero count never reaches Read, so an empty
// buffer's pointer does not matter.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

// Plain fallback, one write per block in order; file streams override it to hand many blocks to
// the system at once.
void TStream::WriteBlocks(std::span<const std::span<const uint8_t>> blocks) {
  for (const std::span<const uint8_t> block : blocks) WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Zero means everything from the source's current position to its end, not an empty copy.
  if (count == 0) count = source.Size() - source.Position();
  // At most 1 MiB is held at a time: 2.5 MiB goes as chunks of 1, 1 and 0.5 MiB. If the source
  // runs short, the chunks before it are already written.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    const int64_t chunk = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), chunk);
    WriteBuffer(buffer.data(), chunk);
    left -= chunk;
  }
  return count;
}

uint8_t TStream::ReadByte() {
  uint8_t value;
  ReadBuffer(&value, 1);
  return value;
}

uint16_t TStream::ReadUInt16LE() {
  uint8_t b[2];
  ReadBuffer(b, 2);
  return Le16(b);
}

uint32_t TStream::ReadUInt32LE() {
  uint8_t b[4];
  ReadBuffer(b, 4);
  return Le32(b);
}

uint16_t TStream::ReadUInt16BE() {
  uint8_t b[2];
  ReadBuffer(b, 2);
  return Be16(b);
}

uint32_t TStream::ReadUInt32BE() {
  uint8_t b[4];
  ReadBuffer(b, 4);
  return Be32(b);
}

void TStream::WriteByte(uint8_t value) { WriteBuffer(&value, 1); }

// Bytes are split by shifts, so the result does not depend on the machine's own order: 0x1234 is
// written as 34 12 here and as 12 34 by the BE form.
void TStream::WriteUInt16LE(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  WriteBuffer(b, 2);
}

void TStream::WriteUInt32LE(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  WriteBuffer(b, 4);
}

void TStream::WriteUInt16BE(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  WriteBuffer(b, 2);
}

void TStream::WriteUInt32BE(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  WriteBuffer(b, 4);
}

TMemoryStream::TMemoryStream(const void* bytes, size_t count)
    : data_(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count) {}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t available = static_cast<int64_t>(data_.size()) - position_;
  // The position may lie past the end, which makes available negative; that reads as zero bytes,
  // not as an error.
  const int64_t n = std::clamp<int64_t>(count, 0, std::max<int64_t>(available, 0));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const size_t end = static_cast<size_t>(position_ + count);
  // Writing past the end fills the gap with zeros: with 4 bytes held and the position at 10,
  // writing 2 gives 12 bytes, of which 4 to 9 are zero. Writing inside the data overwrites without
  // shortening it.
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : static_cast<int64_t>(data_.size());
  // A target before the start stops at 0; one past the end is kept, and nothing grows until a
  // write.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // The old content is gone before the read starts, so a source that fails midway does not leave
  // it intact.
  data_.resize(static_cast<size_t>(std::max<int64_t>(source.Remaining(), 0)));
  source.ReadBuffer(data_.data(), static_cast<int64_t>(data_.size()));
  position_ = 0;
}

namespace {

// A full disk or quota is named as such; other failures keep the general message.
[[noreturn]] void RaiseWriteError(const std::string& fileName, int error) {
  if (error == ENOSPC || error == EDQUOT)
    throw EWriteError(FormatText("Erreur d'écriture du fichier %s : plus de place sur le disque", fileName.c_str()));
  throw EWriteError(FormatText("Erreur d'écriture du fichier %s", fileName.c_str()));
}

// Opens a file to read, refusing what is not a plain file: a folder reads as nothing, and a pipe
// or a device may never end or wait forever for a writer. The opening itself does not wait.
std::FILE* OpenRegularFile(const std::string& fileName) {
  const auto refuse = [&](int error) {
    throw EFOpenError(FormatText("Impossible d'ouvrir le fichier %s. %s", fileName.c_str(), std::strerror(error)));
  };
  const int handle = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) refuse(errno);
  struct stat status {};
  // Examines the open handle rather than the path, so the file checked is the one that will be
  // read.
  if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : 0;
    ::close(handle);
    if (error) refuse(error);
    throw EFOpenError(
        FormatText("Impossible d'ouvrir le fichier %s : ce n'est pas un fichier ordinaire", fileName.c_str()));
  }
  // Non-blocking mode was wanted only for the opening; reads go back to the ordinary mode.
  fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(handle, "rb");
  if (!file) {
    const int error = errno;
    ::close(handle);
    refuse(error);
  }
  return file;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  // OpenRegularFile throws by itself, so the null test below concerns only the file opened for
  // writing, which "wb" creates or empties.
  file_ = mode == fmOpenRead ? OpenRegularFile(fileName) : std::fopen(fileName.c_str(), "wb");
  if (!file_)
    throw EFOpenError(FormatText("Impossible de créer le fichier %s. %s", fileName.c_str(), std::strerror(errno)));
}

// Takes ownership of the handle, even on failure, when it is closed here: the caller must not
// close it again. Unlike fopen, fdopen with "wb" does not empty the file.
TFileStream::TFileStream(int handle, const std::string& fileName) : fileName_(fileName) {
  file_ = fdopen(handle, "wb");
  if (!file_) {
    const int error = errno;
    ::close(handle);
    throw EFOpenError(FormatText("Impossible de créer le fichier %s. %s", fileName.c_str(), std::strerror(error)));
  }
}

TFileStream::~TFileStream() {
  // A failure of this last flush goes unreported; Close is the call that raises it.
  if (file_) std::fclose(file_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto written = static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
  // Success only means stdio took the bytes; a full disk may show up at a later write, flush or
  // Close.
  if (written != count) RaiseWriteError(fileName_, errno);
  return written;
}

// What the stream holds goes first; the blocks then go to the file at once, IOV_MAX of them per
// call, and the stream carries on after them.
void TFileStream::WriteBlocks(std::span<const std::span<const uint8_t>> blocks) {
  // Buffered bytes must reach the file first, or they would land after the blocks that bypass the
  // buffer.
  if (std::fflush(file_) != 0) RaiseWriteError(fileName_, errno);
  const int handle = fileno(file_);
  std::vector<iovec> pending;
  for (size_t next = 0; next < blocks.size() || !pending.empty();) {
    while (pending.size() < IOV_MAX && next < blocks.size()) {
      const std::span<const uint8_t> block = blocks[next++];
      // Empty blocks are left out: a call made only of them would return 0, which is treated below
      // as a failure.
      if (!block.empty()) pending.push_back({const_cast<uint8_t*>(block.data()), block.size()});
    }
    if (pending.empty()) break;
    const ssize_t written = writev(handle, pending.data(), static_cast<int>(pending.size()));
    if (written < 0 && errno == EINTR) continue;
    // Zero progress counts as an I/O error, since retrying could loop forever.
    if (written <= 0) RaiseWriteError(fileName_, written < 0 ? errno : EIO);
    // Drops what went, keeping the rest of a block written in part.
    auto left = static_cast<size_t>(written);
    auto whole = pending.begin();
    // With blocks of 100, 50 and 200 bytes and 120 written, the first is dropped and left becomes
    // 20; the second then starts 20 bytes further with 30 to go, and the next call sends 30 and
    // 200.
    for (; whole != pending.end() && left >= whole->iov_len; ++whole) left -= whole->iov_len;
    pending.erase(pending.begin(), whole);
    if (left > 0) {
      pending.front().iov_base = static_cast<uint8_t*>(pending.front().iov_base) + left;
      pending.front().iov_len -= left;
    }
  }
  // The stream knows nothing of what went past it; a pipe has no position to tell.
  const off_t end = lseek(handle, 0, SEEK_CUR);
  if (end >= 0 ? fseeko(file_, end, SEEK_SET) != 0 : errno != ESPIPE) RaiseWriteError(fileName_, errno);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  // A target before the start fails here, whereas a memory stream stops at 0; a pipe fails too.
  if (fseeko(file_, offset, whence) != 0) throw EReadError();
  return ftello(file_);
}

void TFileStream::Close() {
  if (!file_) return;
  // Pipes and terminals have nothing to synchronise (EINVAL); a file that could not be synchronised
  // may not be whole.
  errno = 0;
  // Flushing comes before fsync, which only covers what the system has already received. ferror
  // catches a write that failed earlier, even if this flush succeeds.
  const bool failed = std::fflush(file_) != 0 || std::ferror(file_) || (fsync(fileno(file_)) != 0 && errno != EINVAL);
  // Saved now because fclose may change errno; its own error is taken only when the earlier steps
  // succeeded.
  int error = errno;
  const bool closeFailed = std::fclose(file_) != 0;
  if (!failed) error = errno;
  // Cleared before raising, since fclose releases the stream even when it fails: the destructor
  // must not close it again, and a second Close does nothing.
  file_ = nullptr;
  if (failed || closeFailed) RaiseWriteError(fileName_, error);
}

}  // namespace kolbrix::formats
