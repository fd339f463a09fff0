#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace kolbrix::formats {

// The translations of a compiled gettext catalogue, a .mo file, for a program that speaks one
// language whatever the locale says (the C library's gettext follows the locale).
class TMessageCatalogue {
 public:
  TMessageCatalogue() = default;
  // Reads the file; a file that is missing or not a catalogue gives an empty one.
  explicit TMessageCatalogue(const std::string& fileName);

  // The translation of a message, its forms separated by '\0' when it has plural forms; null when
  // the catalogue has none. A message with plural forms is found by its singular.
  const std::string* Find(std::string_view message) const;
  bool Empty() const { return translations_.empty(); }

 private:
  std::unordered_map<std::string, std::string> translations_;
};

}  // namespace kolbrix::formats
