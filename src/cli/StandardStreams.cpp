/*
 * Lets standard input and output stand in for named files. ReadStandardInput gathers all the
 * input, tells the extension from the bytes and fills a TTemporaryFile, which lasts as long as the
 * caller keeps the pointer; CopyToStandardOutput sends a finished file the other way. Failures are
 * raised as exceptions, while StandardOutputRefusal returns its reason as text.
 */
#include "cli/StandardStreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "formats/core/ContentSignatures.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

using formats::FormatText;
using formats::Tr;

TTemporaryFile::TTemporaryFile(const std::string& extension) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/kolbrix-XXXXXX." + extension;
  // mkstemps writes the chosen name into pattern itself and wants the length of the ending with
  // its dot: 4 for "png".
  const int descriptor = mkstemps(pattern.data(), static_cast<int>(extension.size() + 1));
  if (descriptor < 0) throw formats::Exception(FormatText(Tr("no temporary file: %s"), std::strerror(errno)));
  // Only the name is needed from here on; the empty file stays and keeps it taken.
  close(descriptor);
  name_ = pattern;
}

TTemporaryFile::~TTemporaryFile() { std::remove(name_.c_str()); }

std::unique_ptr<TTemporaryFile> ReadStandardInput() {
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + count);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(stdin)) throw formats::Exception(Tr("standard input cannot be read"));
  const std::string extension = formats::ExtensionOfContent(bytes);
  if (extension.empty()) throw formats::Exception(Tr("standard input holds no picture of a known format"));
  auto file = std::make_unique<TTemporaryFile>(extension);
  std::ofstream out(file->Name(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // An earlier failed write leaves the stream failed, so this one test covers both steps.
  if (!out.flush()) throw formats::Exception(FormatText(Tr("no room for standard input in %s"), file->Name().c_str()));
  return file;
}

std::string StandardOutputRefusal() {
  return isatty(STDOUT_FILENO) ? Tr("standard output is a terminal: name a file or redirect the output") : "";
}

void CopyToStandardOutput(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char buffer[65536];
  // A short last block makes read fail, yet gcount still gives its bytes; the next pass gets 0 and
  // ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    if (std::fwrite(buffer, 1, static_cast<size_t>(in.gcount()), stdout) != static_cast<size_t>(in.gcount()))
      throw formats::Exception(Tr("standard output cannot be written"));
  // Bytes still buffered may fail only here.
  if (std::fflush(stdout) != 0) throw formats::Exception(Tr("standard output cannot be written"));
}

}  // namespace kolbrix::cli
