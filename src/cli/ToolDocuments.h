#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/OptionTable.h"

namespace kolbrix::cli {

// What the build makes of a program besides the program: its manual page and its bash and zsh
// completions, each drawn from the usage the program prints and the options it takes, so that
// nothing of them is written twice.
struct TToolDocumentation {
  std::string Program = {};
  // The manual's one line under NAME: what the program is.
  std::string Summary = {};
  // Prints what --help prints. Its first paragraph begins with "Usage:", a paragraph that begins
  // with "Exit status:" tells the exit statuses, and the help of each option table stands in it
  // as OptionsHelp prints it, under a line that names the table.
  void (*PrintUsage)(FILE* out) = nullptr;
  std::vector<std::vector<TOption>> OptionTables = {};
  // The words the first operand is one of (a capture's mode); none when every operand is a file.
  std::vector<std::string> Modes = {};
  // The files are pictures to read (offered by the extensions the program reads), or pictures to
  // write (by the extensions it writes).
  bool ReadsFiles = true;
};

// The document that "--document=man", "--document=bash" or "--document=zsh", as the only
// argument, asks for: printed on standard output in the language of the locale, and the exit
// status; nothing when the command line asks for none. The build calls it; --help does not show it.
std::optional<int> PrintRequestedDocument(const std::vector<std::string>& args, const TToolDocumentation& tool);

// What --help prints.
std::string UsageText(const TToolDocumentation& tool);
// The extensions of the pictures the tool's files are, without dots, in the formats' order.
std::vector<std::string> OperandExtensions(const TToolDocumentation& tool);

// The manual page in roff, for man(1).
std::string ManualPage(const TToolDocumentation& tool);
// The completion scripts: one that bash sources, and zsh's function file _PROGRAM.
std::string BashCompletion(const TToolDocumentation& tool);
std::string ZshCompletion(const TToolDocumentation& tool);

}  // namespace kolbrix::cli
