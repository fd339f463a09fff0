#pragma once

#include <cstdint>

namespace kolbrix::formats {

// Numbers in a byte buffer the caller has checked to be long enough.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline uint16_t Get16(const uint8_t* p, bool bigEndian) { return bigEndian ? Be16(p) : Le16(p); }
inline uint32_t Get32(const uint8_t* p, bool bigEndian) { return bigEndian ? Be32(p) : Le32(p); }

// Numbers stored into a byte buffer the caller has made long enough.
inline void PutLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void Put16(uint8_t* p, uint16_t value, bool bigEndian) {
  p[bigEndian ? 0 : 1] = static_cast<uint8_t>(value >> 8);
  p[bigEndian ? 1 : 0] = static_cast<uint8_t>(value);
}

}  // namespace kolbrix::formats
