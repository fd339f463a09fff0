#pragma once

// A fuzz target's body is written once: it becomes libFuzzer's entry point in the fuzz build
// (clang, -fsanitize=fuzzer), and a named function that the test build replays over the
// regression corpus under its sanitizers (KOLBRIX_FUZZ_REPLAY).
#include <cstddef>
#include <cstdint>

#include "formats/core/Exceptions.h"
#include "formats/core/ReadContext.h"
#include "formats/core/Streams.h"

namespace kolbrix::fuzz {

using TFuzzTarget = int (*)(const uint8_t* data, size_t size);

#ifdef KOLBRIX_FUZZ_REPLAY
// Adds a target to the table the replay test walks; returns true.
bool RegisterFuzzTarget(const char* name, TFuzzTarget target);
#endif

// Claims of huge pictures are refused by the bitmap quickly, so that the fuzzer spends its time
// deep in the readers rather than in filling large buffers.
constexpr uint64_t kFuzzPixelBufferLimit = 16 << 20;

inline const formats::TReadContext& SmallPictures() {
  static const formats::TReadContext context{.PixelBufferLimit = kFuzzPixelBufferLimit};
  return context;
}

// Decodes the input with one reader and hands what it read to then; a refusal is a fine outcome,
// a crash or a leak is not.
template <typename TReader, typename TThen>
int ReadWith(const uint8_t* data, size_t size, TThen then) {
  formats::TMemoryStream stream(data, size);
  TReader reader;
  try {
    reader.LoadFromStream(stream, SmallPictures());
    then(reader);
  } catch (const formats::Exception&) {
  }
  return 0;
}

template <typename TReader>
int ReadWith(const uint8_t* data, size_t size) {
  return ReadWith<TReader>(data, size, [](const TReader&) {});
}

}  // namespace kolbrix::fuzz

#ifdef KOLBRIX_FUZZ_REPLAY
#define KOLBRIX_FUZZ_TARGET(name)                                                                                   \
  static int name##FuzzTarget(const uint8_t* data, size_t size);                                                    \
  [[maybe_unused]] static const bool name##Registered = kolbrix::fuzz::RegisterFuzzTarget(#name, name##FuzzTarget); \
  static int name##FuzzTarget(const uint8_t* data, size_t size)
#else
#define KOLBRIX_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif
