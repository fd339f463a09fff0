/*
 * Sorts the command line into a file, a request for help or the version, or a mistake, in one pass
 * from left to right. Options meant for the toolkit are recognised by name and stepped over, with
 * their separate values, so they are neither taken for files nor reported. The outcome goes back
 * in one structure, and nothing is printed here.
 */
#include "app/ProgramArguments.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::app {

namespace {

// The options the toolkit takes out of the command line itself, with one dash or two.
constexpr std::array<std::string_view, 15> kToolkitOptionsWithValue = {"platform",        "platformpluginpath",
                                                                       "platformtheme",   "plugin",
                                                                       "qwindowgeometry", "geometry",
                                                                       "qwindowtitle",    "title",
                                                                       "qwindowicon",     "icon",
                                                                       "display",         "name",
                                                                       "style",           "stylesheet",
                                                                       "session"};
constexpr std::array<std::string_view, 6> kToolkitFlags = {"reverse", "widgetcount", "testability",
                                                           "nograb",  "dograb",      "sync"};

template <size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The name of an option without its dashes and without a glued "=value".
std::string_view OptionName(std::string_view argument) {
  // Needs an argument that begins with a dash, which the caller has checked. "--style=x" gives
  // "style"; without an equals sign find returns npos and substr keeps the whole rest.
  argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
  return argument.substr(0, argument.find('='));
}

}  // namespace

TProgramArguments ParseProgramArguments(int argc, const char* const* argv) {
  TProgramArguments result;
  int files = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" counts as a file, and after "--" so does a name with a leading dash such as
    // "-a.bmp".
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      // The first file is kept, but counting goes on so that a second one can be reported after
      // the loop.
      if (++files == 1) result.File = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns at once, so later arguments are not looked at. An Error from an earlier argument may
    // already be set, so the caller has to test Help and Version before Error.
    if (argument == "--help" || argument == "-h") {
      result.Help = true;
      return result;
    }
    if (argument == "--version") {
      result.Version = true;
      return result;
    }
    const std::string_view name = OptionName(argument);
    if (Among(kToolkitOptionsWithValue, name)) {
      // "-style x" uses up two arguments and "-style=x" one. If the option comes last, i passes
      // argc and the loop simply ends.
      if (argument.find('=') == std::string_view::npos) ++i;  // its value is the next argument
      continue;
    }
    if (Among(kToolkitFlags, name) || name.starts_with("qmljsdebugger")) continue;
    // The first unknown option is the one reported; it also takes precedence over a surplus file
    // below.
    if (result.Error.empty())
      result.Error = formats::FormatText(formats::Tr("unknown option %s"), std::string(argument).c_str());
  }
  if (result.Error.empty() && files > 1) result.Error = formats::Tr("one FILE at most");
  return result;
}

}  // namespace kolbrix::app
