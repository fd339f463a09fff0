#pragma once

#include <string>

namespace kolbrix::formats {
class TBitmap;
}

namespace kolbrix::cli {

struct TConvertOptions {
  int JpegQuality = 80;
  // GIF colour reduction and dithering, as the program's save command sets them: octree with
  // the system colours, Floyd-Steinberg.
  int GifReduction = 8;
  int GifDither = 1;
};

using TWriteFunction = void (*)(const formats::TBitmap& image, const std::string& fileName,
                                const TConvertOptions& options);

struct TOutputWriter {
  const char* Extension;  // lower case
  TWriteFunction Write;
};

// Gives the writers the converter's answers to their questions; called once, before any file is
// written (the writers may then run on several threads).
void SetUpWriters();
// The writer for a file name's extension (any case), or none.
const TOutputWriter* FindOutputWriter(const std::string& fileName);
// The extensions that can be written, for the usage text.
std::string WritableExtensions();

}  // namespace kolbrix::cli
