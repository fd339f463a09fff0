/*
 * Reads a text file whole and looks up "name: value" lines in it without copying. The value found
 * is a view into the caller's text, which must therefore outlive it.
 */
#include "sysinfo/KernelTexts.h"

#include <fstream>
#include <sstream>

namespace kolbrix::sysinfo {

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string FileText(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  // Copies to the end of the stream without asking for a size, which /proc files report as 0.
  text << file.rdbuf();
  return text.str();
}

std::optional<std::string_view> FieldValue(std::string_view text, std::string_view name) {
  size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline ends at the end of the text.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && Trimmed(line.substr(0, colon)) == name)
      return Trimmed(line.substr(colon + 1));
  }
  return std::nullopt;
}

}  // namespace kolbrix::sysinfo
