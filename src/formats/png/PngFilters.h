#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kolbrix::formats {

enum class TFilter : uint8_t { None, Sub, Up, Average, Paeth };

// A set of row filters.
class TFilters {
 public:
  constexpr TFilters() = default;
  constexpr TFilters(std::initializer_list<TFilter> filters) {
    for (TFilter f : filters) bits_ |= Bit(f);
  }
  constexpr bool Contains(TFilter f) const { return bits_ & Bit(f); }
  constexpr bool Empty() const { return bits_ == 0; }
  int Count() const { return __builtin_popcount(bits_); }
  bool operator==(const TFilters&) const = default;

 private:
  static constexpr uint8_t Bit(TFilter f) { return static_cast<uint8_t>(1u << static_cast<int>(f)); }
  uint8_t bits_ = 0;
};

// Undoes the filter of one row in place; above is the row before it as decoded (zeros for the
// first row) and step the distance in bytes of the "left" neighbour. Filter types that do not
// exist leave the row as it is.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t length, size_t step);

// Filters row into out with the filter of filters that makes it the most repetitive, and returns
// that filter; scratch is working space kept between rows.
TFilter FilterRow(TFilters filters, const uint8_t* row, const uint8_t* above, uint8_t* out, size_t length, size_t step,
                  std::vector<uint8_t>& scratch);

}  // namespace kolbrix::formats
