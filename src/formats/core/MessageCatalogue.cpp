#include "formats/core/MessageCatalogue.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace kolbrix::formats {

namespace {

constexpr uint32_t kMagic = 0x950412de;
// Far above any catalogue of ours: a larger file is none.
constexpr std::streamoff kLargestCatalogue = 16 << 20;

// The bytes of a catalogue, read in the byte order its magic number shows.
class TCatalogueBytes {
 public:
  explicit TCatalogueBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    swapped_ = Word(0) && *Word(0) != kMagic;
  }

  std::optional<uint32_t> Word(uint64_t offset) const {
    if (offset + 4 > bytes_.size()) return std::nullopt;
    const uint8_t* at = bytes_.data() + offset;
    const uint32_t little = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    const uint32_t big = at[3] | at[2] << 8 | at[1] << 16 | static_cast<uint32_t>(at[0]) << 24;
    return swapped_ ? big : little;
  }

  // The string of the table entry at offset (a length and an offset), which the file ends with a
  // '\0'; nothing when it lies outside the file.
  std::optional<std::string_view> Entry(uint64_t offset) const {
    const std::optional<uint32_t> length = Word(offset), start = Word(offset + 4);
    if (!length || !start || uint64_t{*start} + *length >= bytes_.size()) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + *start, *length);
  }

 private:
  std::vector<uint8_t> bytes_;
  bool swapped_ = false;
};

std::vector<uint8_t> ReadSmallFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() > kLargestCatalogue) return {};
  in.seekg(0);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TMessageCatalogue::TMessageCatalogue(const std::string& fileName) {
  const TCatalogueBytes file(ReadSmallFile(fileName));
  const std::optional<uint32_t> magic = file.Word(0), revision = file.Word(4), count = file.Word(8),
                                originals = file.Word(12), translations = file.Word(16);
  if (magic != kMagic || !revision || *revision >> 16 > 1 || !count || !originals || !translations) return;
  for (uint64_t i = 0; i < *count; ++i) {
    const std::optional<std::string_view> original = file.Entry(*originals + i * 8),
                                          translation = file.Entry(*translations + i * 8);
    if (!original || !translation) {
      translations_.clear();
      return;
    }
    // The header, whose message is empty, holds no translation.
    const std::string_view singular = original->substr(0, original->find('\0'));
    if (!singular.empty()) translations_.emplace(singular, *translation);
  }
}

const std::string* TMessageCatalogue::Find(std::string_view message) const {
  const auto found = translations_.find(std::string(message));
  return found != translations_.end() ? &found->second : nullptr;
}

}  // namespace kolbrix::formats
