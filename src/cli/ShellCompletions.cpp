// The bash and zsh completions of a tool: its long options, the words their values may be, its
// modes and its picture files by the extensions the program reads or writes.
#include <string>
#include <vector>

#include "cli/OutputWriters.h"
#include "cli/ToolDocuments.h"
#include "view/ColorizerSettings.h"
#include "view/EffectOperations.h"

namespace kolbrix::cli {

namespace {

// What an option's value may be, told by the name its help gives the value: an extension the
// program writes (EXT), a folder (DIR), one of the view's settings (NAME=VALUE, completed up to
// the "="), one of its effect methods (METHOD...), one of the words a|b; anything else is typed.
struct TValueWords {
  bool Folders = false;
  bool Joined = false;  // the word goes on after the completion, with no blank
  std::vector<std::string> Words;
};

// With neither Folders nor Words set, the result means that the user types the value. The exact
// names are tested first and the bar last, so a value text that begins with METHOD lists the
// effect methods even if it contains a bar.
TValueWords ValueWords(const TOption& option) {
  TValueWords value;
  if (option.Value == "EXT") {
    value.Words = WritableExtensionList();
  } else if (option.Value == "DIR") {
    value.Folders = true;
  } else if (option.Value == "NAME=VALUE") {
    // Each word ends in "=" and the user goes on typing the setting's value, so no blank may
    // follow.
    value.Joined = true;
    for (const view::TColorizerSetting& setting : view::ColorizerSettings())
      value.Words.push_back(std::string(setting.Name) + "=");
  } else if (option.Value.starts_with("METHOD")) {
    for (const view::TEffectMethod& method : view::EffectMethods()) value.Words.emplace_back(method.Name);
  } else if (option.Value.find('|') != std::string::npos) {
    std::string rest = option.Value;
    // For "a|b|c" the loop takes "a" and "b", each time erasing the word with its bar; "c" has no
    // bar after it and is added below.
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
      value.Words.push_back(rest.substr(0, bar));
    value.Words.push_back(rest);
  }
  return value;
}

// The pointers lead into the tool's own tables, so the documentation must outlive the list and its
// tables must not change meanwhile.
std::vector<const TOption*> AllOptions(const TToolDocumentation& tool) {
  std::vector<const TOption*> options;
  for (const std::vector<TOption>& table : tool.OptionTables)
    for (const TOption& option : table) options.push_back(&option);
  return options;
}

std::string Joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

// The option's names as a case pattern: --name|-c.
std::string NamePattern(const TOption& option) {
  return "--" + option.Name + (option.Short ? "|-" + std::string(1, option.Short) : "");
}

// "kolbrix-convert" becomes "_kolbrix_convert". The helper functions take this as their prefix
// too, so the scripts of several tools can be loaded in one shell without replacing each other's
// functions.
std::string FunctionName(const std::string& program) {
  std::string name = "_" + program;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// The case branches of the bash function that complete the values of options.
std::string BashValueBranches(const TToolDocumentation& tool, const std::string& function) {
  std::string branches;
  std::vector<std::string> typed;  // the options whose value is typed, not completed
  for (const TOption* option : AllOptions(tool)) {
    if (option->Value.empty()) continue;
    const TValueWords value = ValueWords(*option);
    // Typed values are gathered into one branch that returns without suggestions; without it the
    // script would run on and offer file names for them.
    if (!value.Folders && value.Words.empty()) {
      typed.push_back(NamePattern(*option));
      continue;
    }
    branches += "        " + NamePattern(*option) + ")\n            ";
    if (value.Folders)
      branches += function + "_files -d\n";
    else
      branches += function + "_words '" + Joined(value.Words, " ") + "' " + (value.Joined ? "nospace" : "space") + "\n";
    branches += "            return 0 ;;\n";
  }
  if (!typed.empty()) branches += "        " + Joined(typed, "|") + ")\n            return 0 ;;\n";
  return branches;
}

std::string ValueOptionsPattern(const TToolDocumentation& tool) {
  std::vector<std::string> patterns;
  for (const TOption* option : AllOptions(tool))
    if (!option->Value.empty()) patterns.push_back(NamePattern(*option));
  // The result becomes a case pattern, where an empty one would be a syntax error.
  return patterns.empty() ? "--" : Joined(patterns, "|");
}

// The alternatives for bash's @(...) pattern, each in lower and upper case: "png" gives "png|PNG".
// Only the letters a to z are changed, whatever the locale.
std::string ExtensionPattern(const TToolDocumentation& tool) {
  std::vector<std::string> cases;
  for (const std::string& extension : OperandExtensions(tool)) {
    std::string upper = extension;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    cases.push_back(extension + "|" + upper);
  }
  return Joined(cases, "|");
}

// Short forms are not offered; a lone "-" completes to the long names.
std::vector<std::string> LongOptions(const TToolDocumentation& tool) {
  std::vector<std::string> names;
  for (const TOption* option : AllOptions(tool)) names.push_back("--" + option->Name);
  return names;
}

// Text for the inside of an _arguments description within single quotes, on one line.
std::string ZshDescription(const std::string& help) {
  std::string text;
  for (const char c : help) {
    // A quote closes the quoted string, adds an escaped quote and opens the string again.
    // Brackets, colons and backslashes have a meaning in the option specification and get a
    // backslash.
    if (c == '\n')
      text += "; ";
    else if (c == '\'')
      text += "'\\''";
    else if (c == '[' || c == ']' || c == ':' || c == '\\')
      text += std::string("\\") + c;
    else
      text += c;
  }
  return text;
}

// An option -q, --quality with the value N gives '*'{-q+,--quality=}'[help]:N: '. The braces stand
// outside the quotes so that zsh expands them into one specification per name. The "*" lets the
// option be repeated, and "+" and "=" allow the value in the same word or in the next.
std::string ZshOptionSpec(const TOption& option) {
  const bool takesValue = !option.Value.empty();
  std::string names = "--" + option.Name + (takesValue ? "=" : "");
  if (option.Short) names = "{-" + std::string(1, option.Short) + (takesValue ? "+" : "") + "," + names + "}";
  std::string spec = "'*'" + names + "'[" + ZshDescription(option.Help) + "]";
  if (takesValue) {
    const TValueWords value = ValueWords(option);
    // A single blank as the action makes zsh show the description and offer no matches, which
    // suits typed values.
    std::string action = " ";
    if (value.Folders)
      action = "_files -/";
    else if (value.Joined)
      action = "{compadd -S \"\" -- " + Joined(value.Words, " ") + "}";
    else if (!value.Words.empty())
      action = "(" + Joined(value.Words, " ") + ")";
    spec += ":" + ZshDescription(option.Value) + ":" + action;
  }
  return spec + "'";
}

}  // namespace

// Writes three bash functions and their registration. The main one declares cur and prefix as
// locals, which the _words and _files helpers see through bash's dynamic scope. It first splits
// off an "=", then completes the value of the option in prev, then long options if cur begins with
// a dash. Otherwise it counts the operands before the cursor: the first is completed from the
// modes, if the tool has any, and the others as files.
std::string BashCompletion(const TToolDocumentation& tool) {
  const std::string f = FunctionName(tool.Program);
  const std::string modes = Joined(tool.Modes, " ");
  // For "--format=pn" in one word, prev is "--format", prefix "--format=" and cur "pn"; the prefix
  // is put back before each match because the whole word is replaced. Where bash cuts at the "=",
  // prev comes from two words back. In the count, "--format = png a.bmp" gives one operand: the
  // option sees the "=" and skips nothing, then the "=" skips "png". The _files helper needs
  // extglob for its pattern and restores the user's setting afterwards.
  return "# bash completion for " + tool.Program + ": its options, their values and its files.\n\n" + f +
         "_words()\n{\n"
         "    mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
         "    [[ -n $prefix ]] && COMPREPLY=(\"${COMPREPLY[@]/#/$prefix}\")\n"
         "    [[ ${2-} == nospace ]] && compopt -o nospace 2>/dev/null\n"
         "    return 0\n}\n\n" +
         f +
         "_files()\n{\n"
         "    local extglob; extglob=$(shopt -p extglob); shopt -s extglob\n"
         "    if [[ ${1-} == -d ]]; then\n"
         "        mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
         "    else\n"
         "        mapfile -t COMPREPLY < <(compgen -f -X '!*.@(" +
         ExtensionPattern(tool) +
         ")' -- \"$cur\"; compgen -d -- \"$cur\")\n"
         "    fi\n"
         "    eval \"$extglob\"\n"
         "    [[ -n $prefix ]] && COMPREPLY=(\"${COMPREPLY[@]/#/$prefix}\")\n"
         "    compopt -o filenames 2>/dev/null\n"
         "    return 0\n}\n\n" +
         f +
         "()\n{\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev= prefix= i operands=0\n"
         "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    # --name=value, as one word or cut at the = as bash cuts words\n"
         "    if [[ $cur == = ]]; then\n"
         "        cur=\n"
         "        [[ $prev == -* ]] || return 0\n"
         "    elif [[ $prev == = ]]; then\n"
         "        prev=${COMP_WORDS[COMP_CWORD-2]-}\n"
         "        [[ $prev == -* ]] || return 0\n"
         "    elif [[ $cur == --*=* ]]; then\n"
         "        prev=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}\n"
         "    fi\n"
         "    case $prev in\n" +
         BashValueBranches(tool, f) +
         "    esac\n"
         "    if [[ $cur == -* ]]; then\n"
         "        " +
         f + "_words '" + Joined(LongOptions(tool), " ") +
         "' space\n"
         "        return 0\n"
         "    fi\n"
         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        case ${COMP_WORDS[i]} in\n"
         "            =) ((i++)) ;;\n"
         "            " +
         ValueOptionsPattern(tool) +
         ") [[ ${COMP_WORDS[i+1]-} == = ]] || ((i++)) ;;\n"
         "            -*) ;;\n"
         "            *) ((operands++)) ;;\n"
         "        esac\n"
         "    done\n" +
         (modes.empty() ? ""
                        : "    if ((operands == 0)); then\n        " + f + "_words '" + modes +
                              "' space\n        return 0\n    fi\n") +
         "    " + f + "_files\n}\n\ncomplete -F " + f + " " + tool.Program + "\n";
}

// Each specification is a further argument of one _arguments call, so every line before it must
// end in a backslash. -s allows short options to be chained in one word, and -S ends the options
// at "--".
std::string ZshCompletion(const TToolDocumentation& tool) {
  std::string script = "#compdef " + tool.Program + "\n# zsh completion for " + tool.Program +
                       ": its options, their values and its files.\n\n_arguments -s -S";
  for (const TOption* option : AllOptions(tool)) script += " \\\n  " + ZshOptionSpec(*option);
  // (#i) matches the extensions in any case, so no upper-case copies are needed as in bash; (-.)
  // keeps regular files, links to them included.
  const std::string files = "_files -g \"*.(#i)(" + Joined(OperandExtensions(tool), "|") + ")(-.)\"";
  if (!tool.Modes.empty()) script += " \\\n  '1:mode:(" + Joined(tool.Modes, " ") + ")'";
  // "*:" covers the operands not described by position: all of them, or those after the mode.
  script += " \\\n  '*:" + std::string(tool.ReadsFiles ? "picture" : "output") + ":" + files + "'\n";
  return script;
}

}  // namespace kolbrix::cli
