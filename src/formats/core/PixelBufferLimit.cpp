/*
 * Words the refusal of a picture whose pixels need too much memory, and turns a limit written as
 * text into a number of bytes. The two functions share no state, and a text that does not parse
 * leaves the caller's value untouched.
 */
#include "formats/core/PixelBufferLimit.h"

#include <cctype>
#include <cstdlib>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

std::string PixelBufferTooLarge(uint64_t width, uint64_t height, uint64_t bytes, uint64_t limit) {
  return FormatText("Image trop grande : %llu x %llu pixels demandent %llu octets, la limite est de %llu octets",
                    (unsigned long long)width, (unsigned long long)height, (unsigned long long)bytes,
                    (unsigned long long)limit) +
         kPixelBufferLimitRemedy;
}

bool ReadByteCount(const std::string& text, uint64_t& bytes) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // Nineteen digits stay below 2^64 whatever they are, so the conversion below cannot overflow.
  if (digits == 0 || digits > 19) return false;
  const std::string suffix = text.substr(digits);
  int shift = 0;
  if (suffix == "K" || suffix == "k") {
    shift = 10;
  } else if (suffix == "M" || suffix == "m") {
    shift = 20;
  } else if (suffix == "G" || suffix == "g") {
    shift = 30;
  } else if (!suffix.empty()) {
    return false;
  }
  const unsigned long long count = std::strtoull(text.substr(0, digits).c_str(), nullptr, 10);
  // Tests before shifting, since the shift would silently drop high bits: "512M" gives 512 << 20 =
  // 536870912, while "16G" is refused because 16 << 30 is 2^34 and the most that fits is 2^34 - 1.
  if (count == 0 || count > (~0ull >> shift)) return false;
  bytes = static_cast<uint64_t>(count) << shift;
  return true;
}

}  // namespace kolbrix::formats
