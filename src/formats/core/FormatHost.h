#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kolbrix::formats {

// The knobs that change how readers and writers behave, one set for the whole process. The
// program, the converter or a test sets them once, before files are read or written; readers and
// writers on several threads then only read them.
struct TFormatHost {
  // The largest pixel buffer a bitmap may allocate, in bytes.
  uint64_t PixelBufferLimit = uint64_t{1} << 30;
  // The largest text a compressed PNG text chunk may expand to, in bytes.
  size_t TextChunkLimit = size_t{8} << 20;
  // Called when a 256-colour PCX file has no palette to show; none: silence.
  std::function<void()> PcxBeep;
  // Asked before a 1- or 4-bit picture is saved as Targa, which has no such depths: true converts
  // it to 256 colours and saves it, false saves nothing; none: the picture is converted.
  std::function<bool(const std::string& question)> TargaConvertQuestion;
};

TFormatHost& FormatHost();

}  // namespace kolbrix::formats
