#pragma once

#include <optional>
#include <string>
#include <string_view>

// The kernel's text files (/proc, /sys): read whole, and their "name: value" lines.
namespace kolbrix::sysinfo {

// The whole text of a file; empty when it cannot be read.
std::string FileText(const char* path);
// The value, without surrounding blanks, of the first line whose name before the colon is name.
std::optional<std::string_view> FieldValue(std::string_view text, std::string_view name);

}  // namespace kolbrix::sysinfo
