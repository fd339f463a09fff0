#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolbrix::screen::wlroots {

// A JSON document as the compositors' IPC sends it, read into a tree.
class TJsonValue {
 public:
  enum TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject };

  // Reads a whole document; raises formats::Exception when it is not JSON or nests too deep.
  static TJsonValue Parse(std::string_view text);

  TKind Kind() const { return kind_; }
  bool Bool() const { return kind_ == jkBool && number_ != 0; }
  double Number() const { return kind_ == jkNumber ? number_ : 0; }
  const std::string& String() const { return text_; }
  const std::vector<TJsonValue>& Items() const { return items_; }
  // The member of an object called name; a null value when there is none.
  const TJsonValue& operator[](std::string_view name) const;

 private:
  friend class TJsonReader;
  TKind kind_ = jkNull;
  double number_ = 0;
  std::string text_;
  std::vector<TJsonValue> items_;   // array items, or object values
  std::vector<std::string> names_;  // object member names, beside items_
};

}  // namespace kolbrix::screen::wlroots
