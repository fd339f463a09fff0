#pragma once

#include <string>
#include <vector>

#include "cli/FileConversion.h"

namespace kolbrix::cli {

// Many files converted to one format: `--to EXT [--out DIR] [-j N] FILE...`.
struct TBatchRequest {
  std::string Extension;     // of the files written, without the dot
  std::string OutputFolder;  // empty: each output beside its input
  int Threads = 1;
  std::vector<std::string> Inputs;
};

// One file of a batch: the output it is written to, or why it is refused.
struct TBatchJob {
  std::string Input;
  std::string Output;
  std::string Refusal;  // empty when the file is converted
};

// The output of each input, in the order given: the input's name with the batch's extension, in
// the output folder or beside the input. An output that would overwrite an input, or that an
// earlier input of the batch already writes, is refused: no file is written twice and no input
// is lost.
std::vector<TBatchJob> PlanBatch(const TBatchRequest& batch);

// Converts every file of the batch on its threads, each through the one-file conversion.
// Each failure is told on standard error as "FILE: message" while the other files go on; when
// standard error is a terminal a progress line counts the files done. True when every file was
// converted. The pictures read at once share the request's pixel-buffer limit: a thread whose
// picture does not fit beside the others' waits for them.
bool ConvertBatch(const TBatchRequest& batch, const TConversionRequest& request);

// The processors this process may run on: the default number of threads.
int ProcessorCount();

}  // namespace kolbrix::cli
