#pragma once

#include <functional>
#include <memory>
#include <string>

#include "formats/core/MemoryBudget.h"

namespace kolbrix::formats {

// What changes how a file is written: the questions a writer asks before it changes a picture to
// fit its format. Made where a file is written and passed to the writer, which only reads it.
struct TWriteContext {
  // Asked before a 1- or 4-bit picture is saved as Targa, which has no such depths: true converts
  // it to 256 colours and saves it, false saves nothing; none: the picture is converted.
  std::function<bool(const std::string& question)> TargaConvertQuestion = {};
  // The most threads one write may compress on; 0: every processor the process may run on.
  // Several writes at once (a batch) share the processors by giving each its part.
  int Threads = 0;
  // The memory the write's large buffers reserve from, shared with the pictures read and written
  // at the same time (a batch); none: they reserve nothing.
  std::shared_ptr<TMemoryBudget> Budget = {};
};

// Asks nothing: for the calls that bring no context of their own.
inline const TWriteContext& DefaultWriteContext() {
  static const TWriteContext context;
  return context;
}

}  // namespace kolbrix::formats
