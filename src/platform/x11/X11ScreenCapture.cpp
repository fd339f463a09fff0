/*
 * Reads pixels and the pointer image from the root window of an X11 screen over a borrowed XCB
 * connection. The constructor settles the root's pixel layout and whether shared memory and XFixes
 * can be used, and later calls rely on those answers. A grab checks its rectangle against the
 * current root size, tries the shared memory block first and falls back to GetImage replies in
 * strips. Both paths turn server rows into 24-bit bitmap rows through the same format object, and
 * sharedGrab_ tells which of them filled the last bitmap.
 */
#include "platform/x11/X11ScreenCapture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <xcb/xfixes.h>

namespace kolbrix::platform {

using formats::TBitmap;
using formats::TRect;

namespace {

// Rows of one GetImage request: a few megabytes, so that replies stay small.
constexpr size_t kStripBytes = 4 << 20;

// Visuals are listed under the depths the screen allows, so both levels are walked. Null when no
// depth lists the id, which RootPixelFormat turns into an error.
const xcb_visualtype_t* FindVisual(const xcb_screen_t& screen, xcb_visualid_t id) {
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem; xcb_depth_next(&depth))
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual))
      if (visual.data->visual_id == id) return visual.data;
  return nullptr;
}

// The 8-bit levels the server's colour map gives each value of a channel.
std::vector<uint8_t> ServerLevels(TXcbConnection& connection, uint32_t mask, int bits, int channel) {
  // A red mask of 0xF800 gives a shift of 11, and its 5 bits give 32 pixels to ask about: 0,
  // 0x0800, 0x1000 ... 0xF800, the other channels left at zero.
  const int shift = std::countr_zero(mask);
  std::vector<uint32_t> pixels(size_t{1} << bits);
  for (size_t value = 0; value < pixels.size(); ++value) pixels[value] = static_cast<uint32_t>(value) << shift;
  TReply<xcb_query_colors_reply_t> reply(xcb_query_colors_reply(
      connection.Get(),
      xcb_query_colors(connection.Get(), connection.Screen().default_colormap, static_cast<uint32_t>(pixels.size()),
                       pixels.data()),
      nullptr));
  // The loop below reads one colour per pixel asked about, so any other count is refused. The
  // empty result makes RootPixelFormat leave that channel's levels as they are.
  if (!reply || xcb_query_colors_colors_length(reply.get()) != static_cast<int>(pixels.size())) return {};
  const xcb_rgb_t* colors = xcb_query_colors_colors(reply.get());
  std::vector<uint8_t> levels(pixels.size());
  for (size_t value = 0; value < levels.size(); ++value) {
    const uint16_t level = channel == 0 ? colors[value].red : channel == 1 ? colors[value].green : colors[value].blue;
    // Scales 0 ... 65535 to 0 ... 255, rounded to the nearest: 32768 gives (8355840 + 32767) /
    // 65535 = 128, and 65535 gives 255.
    levels[value] = static_cast<uint8_t>((level * 255u + 32767u) / 65535u);
  }
  return levels;
}

}  // namespace

TServerPixelFormat TX11ScreenCapture::RootPixelFormat(TXcbConnection& connection) {
  const xcb_screen_t& screen = connection.Screen();
  const xcb_visualtype_t* visual = FindVisual(screen, screen.root_visual);
  // Only these two classes split a pixel into channels by masks; in the others the pixel is an
  // index into a colour map, and the masks used below would mean nothing.
  if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
    throw EX11Error(formats::FormatText(
        "L'écran X11 de %d bits n'est pas en couleurs vraies : sa capture n'est pas prise en charge", screen.root_depth));
  const xcb_setup_t& setup = connection.Setup();
  const xcb_format_t* formats = xcb_setup_pixmap_formats(&setup);
  // Depth counts the significant bits, not the room a pixel takes: a root of depth 24 commonly has
  // 32 bits per pixel. The server's format list gives that room and the row padding.
  const xcb_format_t* format = std::find_if(formats, formats + xcb_setup_pixmap_formats_length(&setup),
                                            [&](const xcb_format_t& f) { return f.depth == screen.root_depth; });
  if (format == formats + xcb_setup_pixmap_formats_length(&setup))
    throw EX11Error(formats::FormatText("L'affichage X11 ne décrit pas ses images de %d bits", screen.root_depth));
  TServerPixelFormat pixelFormat(format->bits_per_pixel, format->scanline_pad,
                                 setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST, visual->red_mask,
                                 visual->green_mask, visual->blue_mask);
  // Channels of other than 8 bits, or a colour map of its own, show the levels the server says.
  const uint32_t masks[] = {visual->red_mask, visual->green_mask, visual->blue_mask};
  for (int channel = 0; channel < 3; ++channel) {
    const auto c = static_cast<TServerPixelFormat::TChannel>(channel);
    // An 8-bit TrueColor channel already holds its level, so the usual 24-bit screen needs no
    // colour query.
    if (pixelFormat.ChannelBits(c) == 8 && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR) continue;
    const std::vector<uint8_t> levels = ServerLevels(connection, masks[channel], pixelFormat.ChannelBits(c), channel);
    if (!levels.empty()) pixelFormat.SetLevels(c, levels);
  }
  return pixelFormat;
}

// A root in an unsupported format makes RootPixelFormat throw here, so no object exists without a
// usable format_. The sharedMemory argument is only a wish: the server is asked about it when it
// is true, and has the last word.
TX11ScreenCapture::TX11ScreenCapture(TXcbConnection& connection, bool sharedMemory)
    : connection_(connection),
      windows_(connection),
      format_(RootPixelFormat(connection)),
      sharedMemory_(sharedMemory && TSharedMemoryImage::Offered(connection)) {
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection.Get(), &xcb_xfixes_id);
  if (xfixes && xfixes->present) {
    // XFixes answers nothing before a client has said which version it speaks.
    TReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection.Get(), xcb_xfixes_query_version(connection.Get(), 4, 0), nullptr));
    xfixes_ = version != nullptr;
  }
}

TRect TX11ScreenCapture::ScreenRect() {
  // Asked each time: the root grows and shrinks with the monitors.
  TReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
      connection_.Get(), xcb_get_geometry(connection_.Get(), connection_.Root()), nullptr));
  connection_.Check();
  if (!geometry) throw EX11Error("L'écran X11 ne donne pas sa taille");
  return formats::Bounds(0, 0, geometry->width, geometry->height);
}

// Three outcomes must be told apart: no value when no client is in front, an empty rectangle when
// the window lies wholly off the screen, otherwise its visible part. A window from -50 to 400
// across on a screen starting at 0 gives 0 to 400.
std::optional<TRect> TX11ScreenCapture::ForegroundWindow(TWindowArea area) {
  const std::optional<xcb_window_t> client = windows_.ForegroundClient();
  connection_.Check();
  if (!client) return std::nullopt;
  const TRect window = area == waFrame ? windows_.FrameRect(*client) : windows_.ClientRect(*client);
  const TRect screen = ScreenRect();
  TRect clipped = formats::Rect(std::max(window.Left, screen.Left), std::max(window.Top, screen.Top),
                                std::min(window.Right, screen.Right), std::min(window.Bottom, screen.Bottom));
  // Without overlap the maxima pass the minima and the rectangle is inside out; callers get a
  // default one instead of those edges.
  return clipped.IsEmpty() ? TRect{} : clipped;
}

void TX11ScreenCapture::Grab(const TRect& rect, TBitmap& bitmap) {
  sharedGrab_ = false;
  if (rect.IsEmpty()) {
    bitmap.Assign(TBitmap(0, 0, formats::pf24bit));
    return;
  }
  const TRect screen = ScreenRect();
  // The server refuses an image that reaches outside the root, so the rectangle is held against
  // the size just asked for.
  if (rect.Left < screen.Left || rect.Top < screen.Top || rect.Right > screen.Right || rect.Bottom > screen.Bottom)
    throw EX11Error(formats::FormatText("Le rectangle %d, %d, %d x %d dépasse l'écran", rect.Left, rect.Top,
                                        rect.Width(), rect.Height()));
  // The pixels gather in a local bitmap, so an error thrown on the way leaves the caller's bitmap
  // as it was.
  TBitmap capture(rect.Width(), rect.Height(), formats::pf24bit);
  if (sharedMemory_) GrabShared(rect, capture);
  // Still false when shared memory is off or its block could not be made; the strips then fill the
  // same bitmap.
  if (!sharedGrab_) GrabInStrips(rect, capture);
  bitmap.Assign(capture);
}

void TX11ScreenCapture::GrabShared(const TRect& rect, TBitmap& bitmap) {
  const size_t bytes = static_cast<size_t>(format_.BytesPerLine(rect.Width())) * rect.Height();
  if (!shared_ || shared_->Size() < bytes) {
    shared_.reset();
    // Room for the whole screen, so that the next grabs reuse the block.
    const TRect screen = ScreenRect();
    // Grab checked the rectangle against an earlier screen size, and the root may have shrunk
    // since, so the block is never smaller than this image. At 32 bits per pixel a 1920 x 1080
    // root needs 7680 * 1080 = 8294400 bytes.
    shared_ = TSharedMemoryImage::Create(
        connection_, std::max(bytes, static_cast<size_t>(format_.BytesPerLine(screen.Width())) * screen.Height()));
    if (!shared_) {
      // Turns later grabs straight to the strips instead of trying again to make a block.
      sharedMemory_ = false;
      return;
    }
  }
  shared_->GetImage(connection_.Root(), rect.Left, rect.Top, rect.Width(), rect.Height());
  // The server packs rows by the width asked for, not by the screen width the block has room for,
  // so the stride follows rect.
  const int stride = format_.BytesPerLine(rect.Width());
  for (int y = 0; y < rect.Height(); ++y)
    format_.ToBgr(shared_->Data() + static_cast<size_t>(y) * stride, rect.Width(), bitmap.ScanLine(y));
  sharedGrab_ = true;
}

void TX11ScreenCapture::GrabInStrips(const TRect& rect, TBitmap& bitmap) {
  xcb_connection_t* c = connection_.Get();
  const int stride = format_.BytesPerLine(rect.Width());
  // At 7680 bytes a row, 4194304 / 7680 gives 546 rows, and a grab of 1080 rows takes strips of
  // 546 and 534. A row longer than kStripBytes still travels alone.
  const int stripRows = static_cast<int>(std::max<size_t>(1, kStripBytes / stride));
  auto request = [&](int top) {
    return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_.Root(), static_cast<int16_t>(rect.Left),
                         static_cast<int16_t>(rect.Top + top), static_cast<uint16_t>(rect.Width()),
                         static_cast<uint16_t>(std::min(stripRows, rect.Height() - top)), ~0u);
  };
  // The next strip is on its way while one is converted.
  xcb_get_image_cookie_t next = request(0);
  for (int top = 0; top < rect.Height(); top += stripRows) {
    const xcb_get_image_cookie_t cookie = next;
    // Sent before the wait for the current strip, so at most two are under way. The last pass
    // sends none, and a completed grab leaves no reply unclaimed.
    if (top + stripRows < rect.Height()) next = request(top + stripRows);
    xcb_generic_error_t* error = nullptr;
    TReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, &error));
    TXcbConnection::ThrowIfError(error, "GetImage");
    connection_.Check();
    const int rows = std::min(stripRows, rect.Height() - top);
    // The row loop reads stride * rows bytes, and a shorter reply would take it past the end.
    if (xcb_get_image_data_length(reply.get()) < stride * rows) throw EX11Error("Image X11 incomplète");
    const uint8_t* data = xcb_get_image_data(reply.get());
    for (int y = 0; y < rows; ++y) format_.ToBgr(data + static_cast<size_t>(y) * stride, rect.Width(), bitmap.ScanLine(top + y));
  }
}

std::optional<TCursorImage> TX11ScreenCapture::Cursor() {
  if (!xfixes_) return std::nullopt;
  xcb_connection_t* c = connection_.Get();
  const auto imageCookie = xcb_xfixes_get_cursor_image(c);
  // Both requests leave before either reply is awaited, which saves a round trip. The pointer
  // reply serves only for same_screen; the position comes with the image.
  const auto pointerCookie = xcb_query_pointer(c, connection_.Root());
  TReply<xcb_xfixes_get_cursor_image_reply_t> image(xcb_xfixes_get_cursor_image_reply(c, imageCookie, nullptr));
  TReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr));
  connection_.Check();
  // Not showing: no cursor, a pointer on another screen, or an image without a visible pixel
  // (the blank cursor programs set to hide it).
  if (!image || !pointer || !pointer->same_screen) return std::nullopt;
  const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
  const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
  // The count is tested first because the copy below takes width * height pixels. Alpha is the top
  // byte, so 0x00FFFFFF counts as invisible.
  if (count < image->width * image->height ||
      std::none_of(pixels, pixels + count, [](uint32_t pixel) { return (pixel >> 24) != 0; }))
    return std::nullopt;
  TCursorImage cursor;
  // This is where the hotspot stands, not the image's corner: at (100, 80) with a hotspot of (4,
  // 4) the image starts at (96, 76).
  cursor.Position = {image->x, image->y};
  cursor.Hotspot = {image->xhot, image->yhot};
  cursor.Width = image->width;
  cursor.Height = image->height;
  cursor.Argb.assign(pixels, pixels + image->width * image->height);
  return cursor;
}

}  // namespace kolbrix::platform
