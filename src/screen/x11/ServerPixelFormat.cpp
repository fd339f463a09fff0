/*
 * Converts rows of pixels between an X server's own layout and packed blue, green, red bytes.
 * RootPixelFormat takes the masks from the root visual and the pixel size and row padding from the
 * pixmap format of the same depth, builds a TServerPixelFormat from them, then replaces its evenly
 * spaced levels where the server's colour map may differ. SetLevels derives the reverse table and
 * the fast-path flag from the levels it is given, so the row conversions only look values up and
 * must not run while levels are being changed.
 */
#include "screen/x11/ServerPixelFormat.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

namespace {

// Adding top / 2 before the division rounds to the nearest level: with 5 bits, top is 31 and value
// 16 gives (4080 + 15) / 31 = 132. At least one bit is required, since top would otherwise be 0
// and divide by zero; the constructor refuses empty masks before it calls this.
std::vector<uint8_t> EvenLevels(int bits) {
  const uint32_t top = (1u << bits) - 1;
  std::vector<uint8_t> levels(top + 1);
  for (uint32_t value = 0; value <= top; ++value) levels[value] = static_cast<uint8_t>((value * 255 + top / 2) / top);
  return levels;
}

// The visual returned lies in the setup data that xcb keeps for the connection, so the caller
// neither frees it nor uses it after the connection is closed.
const xcb_visualtype_t* FindVisual(const xcb_screen_t& screen, xcb_visualid_t id) {
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem; xcb_depth_next(&depth))
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual))
      if (visual.data->visual_id == id) return visual.data;
  return nullptr;
}

// The 8-bit levels the server's colour map gives each value of a channel.
std::vector<uint8_t> ServerLevels(TXcbConnection& connection, uint32_t mask, int bits, int channel) {
  const int shift = std::countr_zero(mask);
  std::vector<uint32_t> pixels(size_t{1} << bits);
  // Each pixel queried has this channel's value in place and the other channels at 0: for the mask
  // 0xF800, value 3 becomes 0x1800.
  for (size_t value = 0; value < pixels.size(); ++value) pixels[value] = static_cast<uint32_t>(value) << shift;
  TReply<xcb_query_colors_reply_t> reply(
      xcb_query_colors_reply(connection.Get(),
                             xcb_query_colors(connection.Get(), connection.Screen().default_colormap,
                                              static_cast<uint32_t>(pixels.size()), pixels.data()),
                             nullptr));
  // An empty table stands for no usable answer; RootPixelFormat then keeps the even levels set by
  // the constructor.
  if (!reply || xcb_query_colors_colors_length(reply.get()) != static_cast<int>(pixels.size())) return {};
  const xcb_rgb_t* colors = xcb_query_colors_colors(reply.get());
  std::vector<uint8_t> levels(pixels.size());
  for (size_t value = 0; value < levels.size(); ++value) {
    const uint16_t level = channel == 0 ? colors[value].red : channel == 1 ? colors[value].green : colors[value].blue;
    // Scales the 16-bit intensity down to 8 bits, rounded to the nearest: 0x8080 gives 128 and
    // 0xFFFF gives 255. The product stays well within 32 bits.
    levels[value] = static_cast<uint8_t>((level * 255u + 32767u) / 65535u);
  }
  return levels;
}

}  // namespace

TServerPixelFormat::TServerPixelFormat(int bitsPerPixel, int scanlinePad, bool mostSignificantFirst, uint32_t redMask,
                                       uint32_t greenMask, uint32_t blueMask)
    : bitsPerPixel_(bitsPerPixel), scanlinePad_(scanlinePad), mostSignificantFirst_(mostSignificantFirst) {
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    throw EX11Error(formats::FormatText(
        "Les images de %d bits par pixel de l'affichage X11 ne sont pas prises en charge", bitsPerPixel));
  if (scanlinePad != 8 && scanlinePad != 16 && scanlinePad != 32)
    throw EX11Error(formats::FormatText("Alignement de lignes X11 non pris en charge (%d bits)", scanlinePad));
  const uint32_t masks[] = {redMask, greenMask, blueMask};
  const uint64_t pixelBits = bitsPerPixel == 32 ? 0xFFFFFFFFull : (1ull << bitsPerPixel) - 1;
  for (int c = 0; c < 3; ++c) {
    TChannelLayout& channel = channels_[c];
    channel.Mask = masks[c];
    channel.Shift = std::countr_zero(masks[c]);
    channel.Bits = std::popcount(masks[c]);
    // Once shifted down, a single run of ones shares no bit with its successor: 0x07E0 becomes
    // 0x3F, and 0x3F & 0x40 is 0, while 0x0A becomes 5, and 5 & 6 is 4, so it is refused. The test
    // for zero comes first because countr_zero(0) is 32, and shifting a 32-bit value by that much
    // is undefined.
    const bool oneRun = masks[c] != 0 && ((masks[c] >> channel.Shift) & ((masks[c] >> channel.Shift) + 1)) == 0;
    // The limit of 16 bits also bounds the tables, which hold one entry for each value of a
    // channel: 65536 at most.
    if (!oneRun || masks[c] > pixelBits || channel.Bits > 16)
      throw EX11Error(formats::FormatText("Masques de couleur X11 non pris en charge (%06x %06x %06x)", redMask,
                                          greenMask, blueMask));
    // SetLevels reads the Shift and Bits stored just above, so they must be filled in first. While
    // later channels still have empty tables, IsPlainBgrx answers false; the call for the last
    // channel settles the flag.
    SetLevels(static_cast<TChannel>(c), EvenLevels(channel.Bits));
  }
}

void TServerPixelFormat::SetLevels(TChannel c, const std::vector<uint8_t>& levels) {
  TChannelLayout& channel = channels_[c];
  // ToBgr indexes this table with a masked value and no bounds check, so it must have exactly one
  // entry for each value the channel can hold.
  if (levels.size() != (size_t{1} << channel.Bits)) throw EX11Error(formats::Tr("Invalid X11 table of levels"));
  channel.Levels = levels;
  // The value whose level lies nearest each 8-bit level, for pixels written to the server; of
  // values equally near, the lowest. Found from the levels the values show, in one pass each way,
  // so that a screen of 8-bit channels costs no search of all values at every start.
  std::array<int, 256> lowestValue;
  lowestValue.fill(-1);
  // Running from the highest value down lets a lower value overwrite a higher one that shows the
  // same level, which leaves the lowest. Levels that no value shows stay at -1.
  for (size_t value = levels.size(); value-- > 0;) lowestValue[levels[value]] = static_cast<int>(value);
  std::array<int, 256> shownBelow, shownAbove;  // the nearest level shown at or below, at or above
  for (int level = 0, last = -1; level < 256; ++level)
    shownBelow[level] = last = lowestValue[level] >= 0 ? level : last;
  for (int level = 255, last = -1; level >= 0; --level)
    shownAbove[level] = last = lowestValue[level] >= 0 ? level : last;
  for (int level = 0; level < 256; ++level) {
    const int below = shownBelow[level], above = shownAbove[level];
    // With even 5-bit levels, values 0 and 1 show 0 and 8. Level 5 is 5 from the one and 3 from
    // the other, so it takes value 1; level 4 is equally far from both and takes value 0, the
    // lower. The table of levels is never empty, so if there is nothing below, there is something
    // above.
    const bool takeBelow =
        above < 0 || (below >= 0 && (level - below < above - level ||
                                     (level - below == above - level && lowestValue[below] < lowestValue[above])));
    channel.Values[level] = static_cast<uint32_t>(lowestValue[takeBelow ? below : above]) << channel.Shift;
  }
  // The fast path in ToBgr ignores the tables, so the flag has to be worked out again whenever
  // levels change.
  plainBgrx_ = IsPlainBgrx();
}

// True only if copying the bytes gives the same result as the tables: little-endian 32-bit pixels,
// masks 0xFF0000, 0xFF00 and 0xFF for red, green and blue, and each value showing itself as its
// level.
bool TServerPixelFormat::IsPlainBgrx() const {
  if (bitsPerPixel_ != 32 || mostSignificantFirst_) return false;
  for (int c = 0; c < 3; ++c) {
    const TChannelLayout& channel = channels_[c];
    if (channel.Mask != 0xFFu << (8 * (2 - c)) || channel.Levels.size() != 256) return false;
    for (int value = 0; value < 256; ++value)
      if (channel.Levels[value] != value) return false;
  }
  return true;
}

// Rounds the row up to whole pad units: 5 pixels of 24 bits are 120 bits, which a pad of 32 makes
// 128, or 16 bytes. The sum is done in 64 bits because width times bits could overflow an int.
int TServerPixelFormat::BytesPerLine(int width) const {
  const int64_t bits = static_cast<int64_t>(width) * bitsPerPixel_;
  return static_cast<int>((bits + scanlinePad_ - 1) / scanlinePad_ * scanlinePad_ / 8);
}

// Building the pixel byte by byte makes the result independent of this machine's byte order and of
// the address's alignment. The bytes 01 02 03 of a 24-bit pixel read as 0x010203 with the most
// significant first, otherwise as 0x030201.
uint32_t TServerPixelFormat::ReadPixel(const uint8_t* at) const {
  const int bytes = bitsPerPixel_ / 8;
  uint32_t pixel = 0;
  for (int i = 0; i < bytes; ++i) {
    const int shift = mostSignificantFirst_ ? 8 * (bytes - 1 - i) : 8 * i;
    pixel |= static_cast<uint32_t>(at[i]) << shift;
  }
  return pixel;
}

void TServerPixelFormat::WritePixel(uint32_t pixel, uint8_t* at) const {
  const int bytes = bitsPerPixel_ / 8;
  for (int i = 0; i < bytes; ++i) {
    const int shift = mostSignificantFirst_ ? 8 * (bytes - 1 - i) : 8 * i;
    at[i] = static_cast<uint8_t>(pixel >> shift);
  }
}

void TServerPixelFormat::ToBgr(const uint8_t* pixels, int width, uint8_t* bgr) const {
  if (plainBgrx_) {
    // The usual layout of 24-bit screens: blue, green, red and a pad byte. Four bytes go at a
    // time, the pad overwritten by the next pixel's blue; the last pixel takes its three.
    for (int x = 0; x + 1 < width; ++x) std::memcpy(bgr + 3 * x, pixels + 4 * x, 4);
    // A copy of four bytes here would write one byte past the 3 * width bytes of the row.
    if (width > 0) std::memcpy(bgr + 3 * (width - 1), pixels + 4 * (width - 1), 3);
    return;
  }
  const int step = bitsPerPixel_ / 8;
  const TChannelLayout& red = channels_[chRed];
  const TChannelLayout& green = channels_[chGreen];
  const TChannelLayout& blue = channels_[chBlue];
  // In a 16-bit pixel 0xF81F with masks F800, 07E0 and 001F, blue and red are both 31 and green is
  // 0, which even levels turn into the bytes 255, 0, 255.
  for (int x = 0; x < width; ++x, pixels += step, bgr += 3) {
    const uint32_t pixel = ReadPixel(pixels);
    bgr[0] = blue.Levels[(pixel & blue.Mask) >> blue.Shift];
    bgr[1] = green.Levels[(pixel & green.Mask) >> green.Shift];
    bgr[2] = red.Levels[(pixel & red.Mask) >> red.Shift];
  }
}

// The entries of Values are already shifted into place, so joining them with OR makes the pixel,
// and bits outside the masks are written as 0. A level the channel cannot show becomes the nearest
// it can, so a trip there and back need not return the same bytes.
void TServerPixelFormat::FromBgr(const uint8_t* bgr, int width, uint8_t* pixels) const {
  const int step = bitsPerPixel_ / 8;
  for (int x = 0; x < width; ++x, pixels += step, bgr += 3)
    WritePixel(channels_[chBlue].Values[bgr[0]] | channels_[chGreen].Values[bgr[1]] | channels_[chRed].Values[bgr[2]],
               pixels);
}

TServerPixelFormat RootPixelFormat(TXcbConnection& connection) {
  const xcb_screen_t& screen = connection.Screen();
  const xcb_visualtype_t* visual = FindVisual(screen, screen.root_visual);
  if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
    throw EX11Error(formats::FormatText(
        formats::Tr("The X11 screen of %d bits is not in true colour: its capture is not supported"),
        screen.root_depth));
  const xcb_setup_t& setup = connection.Setup();
  const xcb_format_t* formats = xcb_setup_pixmap_formats(&setup);
  // The depth does not tell the storage size: pixels of depth 24 are commonly stored in 32 bits.
  // The size and row padding therefore come from the server's list of formats.
  const xcb_format_t* format = std::find_if(formats, formats + xcb_setup_pixmap_formats_length(&setup),
                                            [&](const xcb_format_t& f) { return f.depth == screen.root_depth; });
  if (format == formats + xcb_setup_pixmap_formats_length(&setup))
    throw EX11Error(
        formats::FormatText(formats::Tr("The X11 display does not describe its images of %d bits"), screen.root_depth));
  TServerPixelFormat pixelFormat(format->bits_per_pixel, format->scanline_pad,
                                 setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST, visual->red_mask,
                                 visual->green_mask, visual->blue_mask);
  // Channels of other than 8 bits, or a colour map of its own, show the levels the server says.
  const uint32_t masks[] = {visual->red_mask, visual->green_mask, visual->blue_mask};
  for (int channel = 0; channel < 3; ++channel) {
    const auto c = static_cast<TServerPixelFormat::TChannel>(channel);
    // An 8-bit true-colour channel keeps its even levels, which map each value to itself, and
    // saves a round trip. A direct-colour map can be changed by clients, so it is queried whatever
    // the number of bits.
    if (pixelFormat.ChannelBits(c) == 8 && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR) continue;
    const std::vector<uint8_t> levels = ServerLevels(connection, masks[channel], pixelFormat.ChannelBits(c), channel);
    if (!levels.empty()) pixelFormat.SetLevels(c, levels);
  }
  return pixelFormat;
}

}  // namespace kolbrix::screen::x11
