/*
 * Reads JSON text into a tree of TJsonValue by recursive descent. Parse runs a TJsonReader over
 * the text; Value looks at the next character and hands over to Object, Array, String or Number,
 * which advance the shared position at_, the first two calling Value again for nested items.
 * Errors the reader notices end in an exception, so the caller then gets no partial tree. Lookups
 * on the finished tree are lenient: a missing member reads as null, so chained lookups need no
 * checks.
 */
#include "screen/wlroots/JsonValue.h"

#include <cstdlib>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::screen::wlroots {

namespace {

// Deeper than any window tree; bounds the reader's recursion.
constexpr int kMaxDepth = 200;

}  // namespace

// Holds only a view, so the text must outlive the reader; Parse uses it up within a single call.
class TJsonReader {
 public:
  explicit TJsonReader(std::string_view text) : text_(text) {}

  TJsonValue Document() {
    TJsonValue value = Value(0);
    SkipBlanks();
    // Only blanks may follow the top value: {} x is refused.
    if (at_ != text_.size()) Fail();
    return value;
  }

 private:
  [[noreturn]] void Fail() { throw formats::Exception(formats::Tr("unreadable JSON answer from the compositor")); }

  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // Expects blanks to be skipped already and leaves at_ alone when the word does not match, so
  // Value can try the next one.
  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  TJsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail();
    SkipBlanks();
    if (at_ >= text_.size()) Fail();
    TJsonValue value;
    const char c = text_[at_];
    if (c == '{') {
      Object(value, depth);
    } else if (c == '[') {
      Array(value, depth);
    } else if (c == '"') {
      value.kind_ = TJsonValue::jkString;
      value.text_ = String();
    } else if (TakeWord("true")) {
      value.kind_ = TJsonValue::jkBool;
      value.number_ = 1;
    } else if (TakeWord("false")) {
      value.kind_ = TJsonValue::jkBool;
    } else if (TakeWord("null")) {
      value.kind_ = TJsonValue::jkNull;
    } else {
      value.kind_ = TJsonValue::jkNumber;
      value.number_ = Number();
    }
    return value;
  }

  void Object(TJsonValue& value, int depth) {
    value.kind_ = TJsonValue::jkObject;
    ++at_;
    if (Take('}')) return;
    do {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '"') Fail();
      // names_ and items_ grow in step, so a name and its value share an index. A repeated name is
      // stored again, and lookup finds the first.
      value.names_.push_back(String());
      if (!Take(':')) Fail();
      value.items_.push_back(Value(depth + 1));
    } while (Take(','));
    if (!Take('}')) Fail();
  }

  void Array(TJsonValue& value, int depth) {
    value.kind_ = TJsonValue::jkArray;
    ++at_;
    if (Take(']')) return;
    do value.items_.push_back(Value(depth + 1));
    while (Take(','));
    if (!Take(']')) Fail();
  }

  double Number() {
    const size_t start = at_;
    while (at_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) ++at_;
    if (at_ == start) Fail();
    // The copy gives strtod the terminating zero that a view does not promise.
    const std::string digits(text_.substr(start, at_ - start));
    char* end = nullptr;
    const double number = std::strtod(digits.c_str(), &end);
    // The scan lets through runs such as 1-2; strtod stops after the 1, and the leftover makes the
    // reader refuse it.
    if (end != digits.c_str() + digits.size()) Fail();
    return number;
  }

  // A string's text; escapes other than \uXXXX are kept as the character they stand for, and
  // \uXXXX as UTF-8 (names of windows are only shown, never compared).
  std::string String() {
    ++at_;
    std::string text;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) Fail();
        c = text_[at_++];
        if (c == 'u') {
          if (at_ + 4 > text_.size()) Fail();
          AppendUtf8(text, std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16));
          at_ += 4;
          continue;
        }
        c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
      }
      text += c;
    }
    if (at_ >= text_.size()) Fail();
    ++at_;
    return text;
  }

  // Picks the number of bytes by range: 0xE9 takes the middle branch and gives 0xC3 0xA9.
  static void AppendUtf8(std::string& text, unsigned long code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

TJsonValue TJsonValue::Parse(std::string_view text) { return TJsonReader(text).Document(); }

const TJsonValue& TJsonValue::operator[](std::string_view name) const {
  // Static, so the reference stays valid after the call; values that are not objects have no names
  // and end here too.
  static const TJsonValue kNone;
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return items_[i];
  return kNone;
}

}  // namespace kolbrix::screen::wlroots
