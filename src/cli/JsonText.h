#pragma once

#include <string>
#include <string_view>

namespace kolbrix::cli {

// The text as a JSON string, quotes included: quotes, backslashes and control characters escaped,
// and each byte that is no part of valid UTF-8 (a file name in another character set) replaced by
// U+FFFD, so that every JSON reader takes any name.
std::string JsonString(std::string_view text);

}  // namespace kolbrix::cli
