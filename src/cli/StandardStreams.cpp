#include "cli/StandardStreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

namespace {

using namespace std::literals;
using formats::FormatText;
using formats::Tr;

struct TSignature {
  size_t Offset;
  std::string_view Bytes;
  const char* Extension;
};

// The formats' leading bytes; WebP's RIFF header holds its name at byte 8.
constexpr TSignature kSignatures[] = {
    {0, "\x89PNG\r\n\x1a\n"sv, "png"},
    {0, "\xff\xd8\xff"sv, "jpg"},
    {0, "GIF8"sv, "gif"},
    {0, "II*\0"sv, "tif"},
    {0, "MM\0*"sv, "tif"},
    {8, "WEBP"sv, "webp"},
    {0, "8BPS"sv, "psd"},
    {0, "BM"sv, "bmp"},
    {0, "\0\0\1\0"sv, "ico"},
    {0, "\x01\xda"sv, "sgi"},
    {0, "P6"sv, "ppm"},
    {0, "P5"sv, "pgm"},
    {0, "P4"sv, "pbm"},
    {0, "P3"sv, "ppm"},
    {0, "P2"sv, "pgm"},
    {0, "P1"sv, "pbm"},
};

bool Starts(std::span<const uint8_t> bytes, const TSignature& signature) {
  return bytes.size() >= signature.Offset + signature.Bytes.size() &&
         std::memcmp(bytes.data() + signature.Offset, signature.Bytes.data(), signature.Bytes.size()) == 0;
}

// ZSoft's PCX: the maker byte, a version of 0 to 5 and run-length encoding.
bool IsPcx(std::span<const uint8_t> bytes) {
  return bytes.size() >= 128 && bytes[0] == 0x0a && bytes[1] <= 5 && bytes[2] == 1;
}

}  // namespace

std::string ExtensionOfContent(std::span<const uint8_t> bytes) {
  for (const TSignature& signature : kSignatures)
    if (Starts(bytes, signature)) return signature.Extension;
  return IsPcx(bytes) ? "pcx" : "";
}

TTemporaryFile::TTemporaryFile(const std::string& extension) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/kolbrix-XXXXXX." + extension;
  const int descriptor = mkstemps(pattern.data(), static_cast<int>(extension.size() + 1));
  if (descriptor < 0) throw formats::Exception(FormatText(Tr("no temporary file: %s"), std::strerror(errno)));
  close(descriptor);
  name_ = pattern;
}

TTemporaryFile::~TTemporaryFile() { std::remove(name_.c_str()); }

std::unique_ptr<TTemporaryFile> ReadStandardInput() {
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + count);
  if (std::ferror(stdin)) throw formats::Exception(Tr("standard input cannot be read"));
  const std::string extension = ExtensionOfContent(bytes);
  if (extension.empty()) throw formats::Exception(Tr("standard input holds no picture of a known format"));
  auto file = std::make_unique<TTemporaryFile>(extension);
  std::ofstream out(file->Name(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw formats::Exception(FormatText(Tr("no room for standard input in %s"), file->Name().c_str()));
  return file;
}

std::string StandardOutputRefusal() {
  return isatty(STDOUT_FILENO) ? Tr("standard output is a terminal: name a file or redirect the output") : "";
}

void CopyToStandardOutput(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    if (std::fwrite(buffer, 1, static_cast<size_t>(in.gcount()), stdout) != static_cast<size_t>(in.gcount()))
      throw formats::Exception(Tr("standard output cannot be written"));
  if (std::fflush(stdout) != 0) throw formats::Exception(Tr("standard output cannot be written"));
}

}  // namespace kolbrix::cli
