// The manual page: the usage text's paragraphs placed under the sections man(1) readers look
// for, and each option table as a list of tagged paragraphs.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ToolDocuments.h"
#include "formats/LibraryVersions.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

namespace {

// The text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How the usage text begins its synopsis and its exit statuses, in the run's language.
std::string UsageMark() { return formats::Tr("Usage:"); }
std::string ExitStatusMark() { return formats::Tr("Exit status:"); }

std::string Heading(const char* title) { return ".SH " + std::string(title) + "\n"; }

// The paragraphs of a text, each a list of lines; blank lines part them, and the exit statuses
// are a paragraph of their own.
std::vector<std::vector<std::string>> Paragraphs(const std::string& text) {
  std::vector<std::vector<std::string>> paragraphs(1);
  for (const std::string& line : Lines(text)) {
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if ((blank || line.starts_with(ExitStatusMark())) && !paragraphs.back().empty()) paragraphs.emplace_back();
    if (!blank) paragraphs.back().push_back(line);
  }
  if (paragraphs.back().empty()) paragraphs.pop_back();
  return paragraphs;
}

// Text as roff reads it: backslashes kept, a dash that begins a word a minus sign (as in
// options), and a line never taken for a request.
std::string Escaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Bytes of UTF-8 letters count as letters.
    const unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(text[i - 1]);
    const bool wordStart = !(std::isalnum(before) || before >= 0x80) || out.ends_with("\\-");
    if (c == '\\')
      out += "\\e";
    else if (c == '-' && wordStart)
      out += "\\-";
    else
      out += c;
  }
  if (out.starts_with(".") || out.starts_with("'")) out.insert(0, "\\&");
  return out;
}

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? "" : line.substr(first);
}

std::string Uppercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The usage lines, one per way of calling the program: "Usage: PROGRAM ..." or "Usage:" over
// lines indented under it, a line indented further going on with the one above; the lines that
// follow them describe the program.
struct TUsage {
  std::vector<std::string> Calls;
  std::vector<std::string> Description;
};

TUsage ReadUsage(const std::vector<std::string>& paragraph, const std::string& program) {
  TUsage usage;
  std::string first = Trimmed(paragraph.front().substr(paragraph.front().find(':') + 1));
  if (!first.empty()) usage.Calls.push_back(first);
  for (size_t i = 1; i < paragraph.size(); ++i) {
    const std::string& line = paragraph[i];
    const bool continued = line.starts_with("   ") && !usage.Calls.empty();
    if (continued && !usage.Description.empty()) {
      usage.Description.push_back(line);
    } else if (continued && !Trimmed(line).starts_with(program)) {
      usage.Calls.back() += " " + Trimmed(line);
    } else if (line.starts_with("  ")) {
      usage.Calls.push_back(Trimmed(line));
    } else {
      usage.Description.push_back(line);
    }
  }
  for (std::string& call : usage.Calls)
    if (call.starts_with(program)) call = Trimmed(call.substr(program.size()));
  return usage;
}

std::string SynopsisSection(const TUsage& usage, const std::string& program) {
  // Left aligned and never hyphenated, as options are typed.
  std::string roff = Heading(formats::Tr("SYNOPSIS")) + ".nh\n.ad l\n";
  for (size_t i = 0; i < usage.Calls.size(); ++i)
    roff += (i ? ".br\n" : "") + std::string(".B ") + program + "\n" + Escaped(usage.Calls[i]) + "\n";
  return roff + ".ad\n.hy\n";
}

std::string ParagraphText(const std::vector<std::string>& lines) {
  std::string roff;
  for (const std::string& line : lines) roff += Escaped(Trimmed(line)) + "\n";
  return roff;
}

std::string OptionEntry(const TOption& option) {
  std::string tag = option.Short ? "\\fB\\-" + std::string(1, option.Short) + "\\fR, " : "";
  tag += "\\fB\\-\\-" + Escaped(option.Name) + "\\fR";
  if (!option.Value.empty()) tag += " \\fI" + Escaped(option.Value) + "\\fR";
  // Each line of the help is a line of its own, as in --help.
  std::string help;
  for (const std::string& line : Lines(option.Help)) help += (help.empty() ? "" : ".br\n") + Escaped(line) + "\n";
  return ".TP\n" + tag + "\n" + help;
}

// The usage text cut at its option tables: the prose before each table (whose last line names
// it), and the prose after the last.
struct TUsageParts {
  std::vector<std::string> Prose;
  std::vector<const std::vector<TOption>*> Tables;
};

TUsageParts CutAtTables(const std::string& usage, const std::vector<std::vector<TOption>>& tables) {
  TUsageParts parts;
  size_t at = 0;
  for (const std::vector<TOption>& table : tables) {
    const std::string help = OptionsHelp(table);
    const size_t found = usage.find(help, at);
    if (found == std::string::npos) continue;
    parts.Prose.push_back(usage.substr(at, found - at));
    parts.Tables.push_back(&table);
    at = found + help.size();
  }
  parts.Prose.push_back(usage.substr(at));
  return parts;
}

// Takes the last line, the table's title, off the prose before a table.
std::string TakeTitle(std::string& prose) {
  while (prose.ends_with("\n")) prose.pop_back();
  const size_t lineStart = prose.rfind('\n');
  std::string title = prose.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
  prose.erase(lineStart == std::string::npos ? 0 : lineStart);
  if (title.ends_with(":")) title.pop_back();
  while (title.ends_with(" ")) title.pop_back();
  return title;
}

std::string OptionsSection(TUsageParts& parts, const TToolDocumentation& tool) {
  std::string roff = Heading(formats::Tr("OPTIONS"));
  for (size_t i = 0; i < parts.Tables.size(); ++i) {
    const std::string title = TakeTitle(parts.Prose[i]);
    if (i > 0) roff += ".SS " + Escaped(title) + "\n";
    for (const TOption& option : *parts.Tables[i]) roff += OptionEntry(option);
  }
  // The tables the usage does not show are told here all the same.
  for (const std::vector<TOption>& table : tool.OptionTables)
    if (std::ranges::find(parts.Tables, &table) == parts.Tables.end())
      for (const TOption& option : table) roff += OptionEntry(option);
  return roff;
}

std::string SeeAlso(const std::string& program) {
  std::string roff = Heading(formats::Tr("SEE ALSO"));
  bool first = true;
  for (const char* other : {"kolbrix", "kolbrix-convert", "kolbrix-capture"}) {
    if (program == other) continue;
    roff += std::string(first ? "" : ",\n") + ".BR " + Escaped(other) + " (1)";
    first = false;
  }
  return roff + "\n";
}

}  // namespace

std::string ManualPage(const TToolDocumentation& tool) {
  const std::string usage = UsageText(tool);
  TUsageParts parts = CutAtTables(usage, tool.OptionTables);
  const std::string options = OptionsSection(parts, tool);
  std::string description, exitStatus;
  TUsage calls;
  for (const std::string& prose : parts.Prose)
    for (const std::vector<std::string>& paragraph : Paragraphs(prose)) {
      if (paragraph.front().starts_with(UsageMark())) {
        calls = ReadUsage(paragraph, tool.Program);
        if (!calls.Description.empty()) description += ".PP\n" + ParagraphText(calls.Description);
      } else if (paragraph.front().starts_with(ExitStatusMark())) {
        std::vector<std::string> lines = paragraph;
        lines.front() = Trimmed(lines.front().substr(ExitStatusMark().size()));
        exitStatus = Heading(formats::Tr("EXIT STATUS")) + ParagraphText(lines);
      } else {
        description += ".PP\n" + ParagraphText(paragraph);
      }
    }
  return ".TH " + Escaped(Uppercase(tool.Program)) + " 1 \"\" \"KOLBRIX " + formats::ProgramVersion() + "\" \"" +
         formats::Tr("User Commands") + "\"\n" + Heading(formats::Tr("NAME")) + Escaped(tool.Program) + " \\- " +
         Escaped(tool.Summary) + "\n" + SynopsisSection(calls, tool.Program) + Heading(formats::Tr("DESCRIPTION")) +
         description + options + exitStatus + SeeAlso(tool.Program);
}

}  // namespace kolbrix::cli
