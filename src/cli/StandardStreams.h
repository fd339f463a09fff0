#pragma once

#include <memory>
#include <string>

namespace kolbrix::cli {

// "-" names standard input as INPUT and standard output as OUTPUT.
inline bool IsStandardStream(const std::string& name) { return name == "-"; }

// A file of the temporary folder, removed with this object.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& extension);
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// Reads standard input to its end into a temporary file named with the extension its content
// shows; raises an Exception when the content is no picture the program knows.
std::unique_ptr<TTemporaryFile> ReadStandardInput();
// What keeps a picture from standard output (a terminal there), or nothing.
std::string StandardOutputRefusal();
// Copies a file to standard output; raises an Exception when the output fails.
void CopyToStandardOutput(const std::string& fileName);

}  // namespace kolbrix::cli
