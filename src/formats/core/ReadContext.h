#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/core/PixelBufferLimit.h"

namespace kolbrix::formats {

inline constexpr size_t kDefaultTextChunkLimit = size_t{8} << 20;

// What changes how a file is read: the limits a reader keeps to, per read as a careful decoder
// keeps them, and whom it tells what the file lacks. Made where a file is read (the program's
// window, the converter, a fuzz target, a test) and passed to the reader, which only reads it:
// readers on several threads may share one.
struct TReadContext {
  // The largest pixel buffer a picture being read may allocate, and the budget it shares with
  // other reads (a batch's threads), if any.
  TPixelBufferLimit PixelBufferLimit = kDefaultPixelBufferLimit;
  // The largest text a compressed PNG text chunk may expand to, in bytes.
  size_t TextChunkLimit = kDefaultTextChunkLimit;
  // Called when a 256-colour PCX file has no palette to show; none: silence.
  std::function<void()> PcxBeep = {};
};

// The default limits, telling no one: for the calls that bring no context of their own.
inline const TReadContext& DefaultReadContext() {
  static const TReadContext context;
  return context;
}

}  // namespace kolbrix::formats
