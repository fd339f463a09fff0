/*
 * Runs the capture program through a shell command line and returns its status with all it wrote
 * to standard output and standard error.
 */
#pragma once

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {

struct TCaptureRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs kolbrix-capture with the environment given first ("DISPLAY=:5", "env -u DISPLAY").
inline TCaptureRun Capture(const std::string& environment, const std::string& arguments) {
  const std::string out = TempPath("capture.out"), err = TempPath("capture.err");
  TCaptureRun run;
  // The environment text is placed unquoted before the program, so it can be assignments or an env
  // command.
  run.Status = Run(environment + " " + KOLBRIX_CAPTURE + " " + arguments + " >" + out + " 2>" + err);
  const std::vector<uint8_t> outBytes = ReadFile(out), errBytes = ReadFile(err);
  run.Out.assign(outBytes.begin(), outBytes.end());
  run.Err.assign(errBytes.begin(), errBytes.end());
  return run;
}

}  // namespace kolbrix::test
