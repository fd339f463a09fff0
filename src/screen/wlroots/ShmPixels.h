#pragma once

#include <cstdint>

namespace kolbrix::screen::wlroots {

// The wl_shm pixel formats a compositor may offer for a screen copy, and their rows as the
// bitmap's blue, green, red bytes. Alpha is dropped: the screen is opaque.

// Bytes per pixel of a format this program reads; 0 for any other.
int ShmBytesPerPixel(uint32_t format);
// One row of width pixels of a readable format to blue, green, red bytes.
void ShmRowToBgr(uint32_t format, const uint8_t* pixels, int width, uint8_t* bgr);

}  // namespace kolbrix::screen::wlroots
