/*
 * Writes any bytes as a quoted JSON string that is valid UTF-8. JsonString takes one sequence at a
 * time from the front: ValidSequence measures it, then it is escaped, copied or replaced.
 */
#include "cli/JsonText.h"

#include <cstdio>

namespace kolbrix::cli {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence text starts with, or 0: no overlong forms, no
// surrogates, nothing above U+10FFFF.
size_t ValidSequence(std::string_view text) {
  // text must not be empty, as its first byte is read at once.
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would be
    // a surrogate. F0 and F4 are narrowed likewise.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

void AppendEscaped(char c, std::string& json) {
  switch (c) {
    case '"': json += "\\\""; return;
    case '\\': json += "\\\\"; return;
    case '\b': json += "\\b"; return;
    case '\f': json += "\\f"; return;
    case '\n': json += "\\n"; return;
    case '\r': json += "\\r"; return;
    case '\t': json += "\\t"; return;
    default: break;
  }
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
    json += escape;
  } else {
    json += c;
  }
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  while (!text.empty()) {
    const size_t length = ValidSequence(text);
    // Only one byte is dropped, so reading resumes at the next: C3 followed by "A" gives the
    // replacement character and then "A".
    if (length == 0) {
      json += kReplacementCharacter;
      text.remove_prefix(1);
    } else if (length == 1) {
      AppendEscaped(text[0], json);
      text.remove_prefix(1);
    } else {
      json += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return json + "\"";
}

}  // namespace kolbrix::cli
