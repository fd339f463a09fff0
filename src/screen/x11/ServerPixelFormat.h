#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kolbrix::screen::x11 {

// How an X server lays out the pixels of a true-colour image (ZPixmap) and the conversion of its
// rows to and from the bitmap's blue, green, red bytes.
class TServerPixelFormat {
 public:
  enum TChannel { chRed, chGreen, chBlue };

  // Pixels of 16, 24 or 32 bits, rows padded to scanlinePad bits, multi-byte pixels stored most
  // significant byte first when mostSignificantFirst; each mask one run of bits. Raises
  // EX11Error for a layout it cannot read.
  TServerPixelFormat(int bitsPerPixel, int scanlinePad, bool mostSignificantFirst, uint32_t redMask, uint32_t greenMask,
                     uint32_t blueMask);

  int BitsPerPixel() const { return bitsPerPixel_; }
  int ChannelBits(TChannel channel) const { return channels_[channel].Bits; }
  uint32_t ChannelMask(TChannel channel) const { return channels_[channel].Mask; }
  // The 8-bit level the screen shows for each value of a channel (2^bits entries). By default
  // each value is scaled evenly onto 0 ... 255; the server's colour map may say otherwise.
  void SetLevels(TChannel channel, const std::vector<uint8_t>& levels);

  int BytesPerLine(int width) const;
  // One row of width pixels in the server's layout to blue, green, red bytes, and back.
  void ToBgr(const uint8_t* pixels, int width, uint8_t* bgr) const;
  void FromBgr(const uint8_t* bgr, int width, uint8_t* pixels) const;

 private:
  struct TChannelLayout {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    std::vector<uint8_t> Levels;         // value -> 8-bit level
    std::array<uint32_t, 256> Values{};  // 8-bit level -> nearest value, shifted into place
  };
  uint32_t ReadPixel(const uint8_t* at) const;
  void WritePixel(uint32_t pixel, uint8_t* at) const;
  bool IsPlainBgrx() const;

  int bitsPerPixel_;
  int scanlinePad_;
  bool mostSignificantFirst_;
  std::array<TChannelLayout, 3> channels_;
  bool plainBgrx_ = false;
};

class TXcbConnection;

// The layout of the root window's images on a display, with the levels its colour map gives
// channels of other than 8 bits. Raises EX11Error for a screen that is not true-colour.
TServerPixelFormat RootPixelFormat(TXcbConnection& connection);

}  // namespace kolbrix::screen::x11
