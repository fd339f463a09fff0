#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kolbrix::formats {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with a position. Read and Write move as far as they can and return the count;
// ReadBuffer and WriteBuffer move exactly or raise EReadError / EWriteError.
class TStream {
 public:
  virtual ~TStream() = default;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  int64_t Size();
  // Bytes left between the position and the end.
  int64_t Remaining() { return Size() - Position(); }

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Writes blocks one after the other, each as WriteBuffer would; a file takes them in a few
  // system calls straight from where they lie, the rows of a large picture among them.
  virtual void WriteBlocks(std::span<const std::span<const uint8_t>> blocks);
  // Copies count bytes from source (all from its position to its end when count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);

  uint8_t ReadByte();
  uint16_t ReadUInt16LE();
  uint32_t ReadUInt32LE();
  uint16_t ReadUInt16BE();
  uint32_t ReadUInt32BE();
  void WriteByte(uint8_t value);
  void WriteUInt16LE(uint16_t value);
  void WriteUInt32LE(uint32_t value);
  void WriteUInt16BE(uint16_t value);
  void WriteUInt32BE(uint32_t value);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
  TMemoryStream(const void* bytes, size_t count);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t> TakeBytes() {
    position_ = 0;
    return std::move(data_);
  }
  const uint8_t* Memory() const { return data_.data(); }
  void Clear() {
    data_.clear();
    position_ = 0;
  }
  // Room for bytes in all, so that writing up to there never moves what was written.
  void Reserve(size_t bytes) { data_.reserve(bytes); }
  void LoadFromFile(const std::string& fileName);
  // Holds the bytes of source from its position to its end, read in one piece; position 0.
  void LoadFromStream(TStream& source);

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

enum TFileMode { fmOpenRead, fmCreate };

class TFileStream : public TStream {
 public:
  // fmOpenRead opens an existing file for reading (a folder is refused as one); fmCreate creates
  // or truncates it.
  TFileStream(const std::string& fileName, TFileMode mode);
  // Writes to a file already open for writing as handle, which the stream then owns.
  TFileStream(int handle, const std::string& fileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void WriteBlocks(std::span<const std::span<const uint8_t>> blocks) override;
  // Flushes and closes, raising when the bytes could not all be written.
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::string fileName_;
};

}  // namespace kolbrix::formats
