#pragma once

#include <optional>
#include <string>

#include "cli/EffectOptions.h"
#include "cli/GeometryOptions.h"
#include "cli/OutputWriters.h"

namespace kolbrix::cli {

// Everything the command line asks to do to each picture: one file or a whole batch goes
// through the same request.
// The upright picture is cropped, then given the effects, then resized.
struct TConversionRequest {
  formats::TWriteOptions Options;
  TEffectSteps Effects;
  TGeometrySteps Geometry;
  // Pictures are turned upright as their files say unless this is set.
  bool KeepOrientation = false;
  // The page of a TIFF file to read, 0 the first.
  int Page = 0;
  // Shared by every thread of a batch, which only reads them.
  formats::TReadContext Reading;
  formats::TWriteContext Writing = ToolWriteContext();
};

// A line about one file: the file concerned and the text.
struct TFileMessage {
  std::string File;
  std::string Message;
};

// How one file went. Failure: why it was not converted (about the input when reading it or an
// effect failed, about the output when writing failed). Warning: what the reader found wrong in
// the input it could still partly read; the output holds what it shows.
struct TFileResult {
  std::optional<TFileMessage> Failure;
  std::optional<TFileMessage> Warning;
};

// Reads INPUT, applies the request and writes OUTPUT with the writer its extension selects (the
// caller has made sure there is one). Every file is converted as by a run of its own: noise
// effects start from the generator's first state, so a file converted in a batch is the same as
// when converted alone.
TFileResult ConvertFile(const std::string& input, const std::string& output, const TConversionRequest& request);

}  // namespace kolbrix::cli
