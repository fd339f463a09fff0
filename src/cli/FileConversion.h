#pragma once

#include <optional>
#include <string>

#include "cli/EffectOptions.h"
#include "cli/OutputWriters.h"

namespace kolbrix::cli {

// Everything the command line asks to do to each picture: one file or a whole batch goes
// through the same request.
struct TConversionRequest {
  formats::TWriteOptions Options;
  TEffectSteps Effects;
};

// Why a file was not converted: the file concerned (the input when reading it or an effect
// failed, the output when writing failed) and the error's text.
struct TFileFailure {
  std::string File;
  std::string Message;
};

// Reads INPUT, applies the request and writes OUTPUT with the writer its extension selects (the
// caller has made sure there is one). Every file is converted as by a run of its own: noise
// effects start from the generator's first state, so a file converted in a batch is the same as
// when converted alone.
std::optional<TFileFailure> ConvertFile(const std::string& input, const std::string& output,
                                        const TConversionRequest& request);

}  // namespace kolbrix::cli
