#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kolbrix::cli {

// One option of a tool as GNU tools take them: --NAME, --NAME VALUE or --NAME=VALUE, and the
// short form -C, -C VALUE or -CVALUE when it has one.
struct TOption {
  std::string Name;
  char Short = 0;
  // What the value stands for in the help ("N", "EXT"); empty for an option without a value.
  std::string Value;
  // The help text; each further line of it is shown under the first.
  std::string Help;
  // Takes the value (empty for an option without one); returns what is wrong with it, or nothing.
  // None for the options answered before the parsing (--help, --version).
  std::function<std::string(const std::string& value)> Take;
};

// The operands of a command line, and what was wrong with it.
struct TParsedLine {
  std::vector<std::string> Operands;
  std::string Error;
};

// Reads the options anywhere among the operands, up to "--" after which everything is an
// operand; "-" alone is an operand. Stops at the first mistake.
TParsedLine ParseOptions(const std::vector<TOption>& table, const std::vector<std::string>& args);
// Whether --help or -h stands among the options.
bool AsksForHelp(const std::vector<std::string>& args);
bool AsksForVersion(const std::vector<std::string>& args);

// The options' lines for --help: "  -q, --quality N  help", the help aligned in one column.
std::string OptionsHelp(const std::vector<TOption>& table);

// The option of the table nearest to an unknown one, when one is close enough to be a typing slip.
const TOption* NearestOption(const std::vector<TOption>& table, const std::string& unknown);

}  // namespace kolbrix::cli
