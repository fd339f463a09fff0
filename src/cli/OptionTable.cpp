/*
 * Reads a command line against a table of options and lays the same table out as help text.
 * ParseOptions walks the words once and hands each option word to ReadLong or ReadShort, which
 * look it up, find its value and call the option's Take. They share the walk's index by reference,
 * so a value standing in the next word is not read again as an operand. Errors travel as strings,
 * an empty one meaning success, and the first that is not empty ends the walk. AsksForHelp and
 * AsksForVersion look at the bare words without a table, so they need no parsing first.
 */
#include "cli/OptionTable.h"

#include <algorithm>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

namespace {

using formats::FormatText;
using formats::Tr;

// The options up to "--".
std::vector<std::string> OptionWords(const std::vector<std::string>& args) {
  // Without a "--" the search ends at args.end() and the whole list is copied.
  return {args.begin(), std::ranges::find(args, "--")};
}

// Counts the single-byte insertions, deletions and replacements that turn a into b, keeping one
// row of the table: "qualty" to "quality" is 1.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // The least of dropping a byte of a, inserting a byte of b, and matching or replacing;
      // diagonal keeps the value of the row above that the previous step overwrote.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// --help and --version are answered before the parsing; they take nothing then.
std::string Take(const TOption& option, const std::string& value) { return option.Take ? option.Take(value) : ""; }

std::string UnknownLong(const std::vector<TOption>& table, const std::string& name) {
  const std::string option = "--" + name;
  const TOption* near = NearestOption(table, name);
  if (!near) return FormatText(Tr("unrecognized option '%s'"), option.c_str());
  return FormatText(Tr("unrecognized option '%1$s'; did you mean '--%2$s'?"), option.c_str(), near->Name.c_str());
}

std::string NeedsValue(const std::string& option, const std::string& value) {
  return FormatText(Tr("option '%1$s' needs a value (%2$s)"), option.c_str(), value.c_str());
}

// Reads args[i], a long option, and moves i onto its value when the value is the next word.
std::string ReadLong(const std::vector<TOption>& table, const std::vector<std::string>& args, size_t& i) {
  const std::string word = args[i].substr(2);
  const size_t equals = word.find('=');
  // With no "=" equals is npos and the whole word is the name; "--quality=80" gives "quality" and,
  // further down, "80".
  const std::string name = word.substr(0, equals);
  const auto option = std::ranges::find(table, name, &TOption::Name);
  if (option == table.end()) return UnknownLong(table, name);
  if (option->Value.empty()) {
    if (equals != std::string::npos) return FormatText(Tr("option '--%s' takes no value"), name.c_str());
    return Take(*option, "");
  }
  // "--name=" hands on an empty value and does not reach for the next word.
  if (equals != std::string::npos) return Take(*option, word.substr(equals + 1));
  if (i + 1 >= args.size()) return NeedsValue("--" + name, option->Value);
  // The next word is the value whatever it looks like, even when it begins with a dash.
  return Take(*option, args[++i]);
}

// Reads args[i], one or more short options, as -abc or -jVALUE or -j VALUE.
std::string ReadShort(const std::vector<TOption>& table, const std::vector<std::string>& args, size_t& i) {
  const std::string word = args[i];
  // Options without a value may be chained, and the first that needs one ends the word: in "-qj8",
  // with q taking none, j gets "8".
  for (size_t at = 1; at < word.size(); ++at) {
    const auto option = std::ranges::find(table, word[at], &TOption::Short);
    if (option == table.end()) return FormatText(Tr("invalid option -- '%c'"), word[at]);
    if (option->Value.empty()) {
      if (std::string error = Take(*option, ""); !error.empty()) return error;
      continue;
    }
    if (at + 1 < word.size()) return Take(*option, word.substr(at + 1));
    if (i + 1 >= args.size()) return NeedsValue(std::string("-") + word[at], option->Value);
    return Take(*option, args[++i]);
  }
  return "";
}

std::string OptionLead(const TOption& option) {
  // Four blanks stand where "-q, " would, so the long names line up.
  std::string lead = option.Short ? std::string("-") + option.Short + ", --" : "    --";
  lead += option.Name;
  if (!option.Value.empty()) lead += " " + option.Value;
  return lead;
}

bool HasWord(const std::vector<std::string>& args, const std::string& longForm, const std::string& shortForm) {
  const std::vector<std::string> words = OptionWords(args);
  return std::ranges::find(words, longForm) != words.end() ||
         (!shortForm.empty() && std::ranges::find(words, shortForm) != words.end());
}

}  // namespace

TParsedLine ParseOptions(const std::vector<TOption>& table, const std::vector<std::string>& args) {
  TParsedLine line;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size() && line.Error.empty(); ++i) {
    const std::string& word = args[i];
    // The order matters: "-" and "--" also begin with a dash and must be told apart before the
    // prefix tests. An empty word counts as an operand.
    if (optionsEnded || word == "-" || !word.starts_with("-"))
      line.Operands.push_back(word);
    else if (word == "--")
      optionsEnded = true;
    else if (word.starts_with("--"))
      line.Error = ReadLong(table, args, i);
    else
      line.Error = ReadShort(table, args, i);
  }
  return line;
}

bool AsksForHelp(const std::vector<std::string>& args) { return HasWord(args, "--help", "-h"); }

bool AsksForVersion(const std::vector<std::string>& args) { return HasWord(args, "--version", ""); }

// CutAtTables in the manual page finds a table by searching the usage text for exactly this
// output, so both must come from the same layout.
std::string OptionsHelp(const std::vector<TOption>& table) {
  size_t width = 0;
  for (const TOption& option : table) width = std::max(width, OptionLead(option).size());
  std::string help;
  for (const TOption& option : table) {
    std::string lead = OptionLead(option);
    size_t start = 0;
    // The body runs at least once, so an option with no help text still gets its line. The lead is
    // cleared after the first line, and the padding then fills the whole column.
    do {
      const size_t end = option.Help.find('\n', start);
      help += "  " + lead + std::string(width + 2 - lead.size(), ' ') + option.Help.substr(start, end - start) + "\n";
      lead.clear();
      start = end == std::string::npos ? end : end + 1;
    } while (start != std::string::npos && start < option.Help.size());
  }
  return help;
}

const TOption* NearestOption(const std::vector<TOption>& table, const std::string& unknown) {
  const TOption* nearest = nullptr;
  // An exclusive bound: names under 4 bytes may be 1 edit away, longer ones 2. A beginning such as
  // "qual" for "quality" counts as 0, and on a tie the earlier option in the table stays.
  size_t best = unknown.size() < 4 ? 2 : 3;
  for (const TOption& option : table) {
    const size_t distance =
        option.Name.starts_with(unknown) && !unknown.empty() ? 0 : EditDistance(unknown, option.Name);
    if (distance < best) {
      best = distance;
      nearest = &option;
    }
  }
  return nearest;
}

}  // namespace kolbrix::cli
