/*
 * Captures the screen, the foreground window's rectangle and the cursor of an X11 display. Grab
 * checks the rectangle, then tries shared memory if it is allowed and due, and falls back to
 * reading in strips within the same call. Both ways fill a 24-bit bitmap through the same pixel
 * format, which is read once at construction. The shared block is kept between grabs and replaced
 * only when it is too small.
 */
#include "screen/x11/X11ScreenCapture.h"

#include <algorithm>
#include <cstring>

#include <xcb/xfixes.h>

#include "formats/core/Translation.h"
#include "screen/x11/DrawableImage.h"

namespace kolbrix::screen::x11 {

using formats::TBitmap;
using formats::TRect;

// With smAlways, grabbedBefore_ starts out true, so even the first Grab tries shared memory; with
// smWhenReused the first one goes in strips and sets the flag for the next.
TX11ScreenCapture::TX11ScreenCapture(TXcbConnection& connection, TSharedMemoryUse use)
    : connection_(connection),
      windows_(connection),
      format_(RootPixelFormat(connection)),
      sharedMemory_(use != smNever && TSharedMemoryImage::Offered(connection)),
      grabbedBefore_(use == smAlways) {
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection.Get(), &xcb_xfixes_id);
  if (xfixes && xfixes->present) {
    // XFixes answers nothing before a client has said which version it speaks.
    TReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection.Get(), xcb_xfixes_query_version(connection.Get(), 4, 0), nullptr));
    xfixes_ = version != nullptr;
  }
}

TRect TX11ScreenCapture::ScreenRect() {
  // Asked each time: the root grows and shrinks with the monitors.
  TReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection_.Get(), xcb_get_geometry(connection_.Get(), connection_.Root()), nullptr));
  connection_.Check();
  if (!geometry) throw EX11Error(formats::Tr("The X11 screen does not give its size"));
  return formats::Bounds(0, 0, geometry->width, geometry->height);
}

std::optional<TRect> TX11ScreenCapture::ForegroundWindow(TWindowArea area) {
  const std::optional<xcb_window_t> client = windows_.ForegroundClient();
  connection_.Check();
  if (!client) return std::nullopt;
  const TRect window = area == waFrame ? windows_.FrameRect(*client) : windows_.ClientRect(*client);
  const TRect clipped = formats::Intersect(window, ScreenRect());
  // A window lying wholly off the screen gives an empty rectangle, which callers can tell from
  // nullopt, meaning that there is no foreground window.
  return clipped.IsEmpty() ? TRect{} : clipped;
}

void TX11ScreenCapture::Grab(const TRect& rect, TBitmap& bitmap) {
  sharedGrab_ = false;
  if (rect.IsEmpty()) {
    bitmap.Assign(TBitmap(0, 0, formats::pf24bit));
    return;
  }
  const TRect screen = ScreenRect();
  // The X server answers GetImage with an error if the rectangle reaches beyond the root window,
  // so it is refused here with a clearer message.
  if (rect.Left < screen.Left || rect.Top < screen.Top || rect.Right > screen.Right || rect.Bottom > screen.Bottom)
    throw EX11Error(formats::FormatText(formats::Tr("The rectangle %1$d, %2$d, %3$d x %4$d lies beyond the screen"),
                                        rect.Left, rect.Top, rect.Width(), rect.Height()));
  // The pixels go into a bitmap of our own first, so the caller's bitmap is left as it was if
  // either way of grabbing throws.
  TBitmap capture(rect.Width(), rect.Height(), formats::pf24bit);
  if (sharedMemory_ && grabbedBefore_) GrabShared(rect, capture);
  if (!sharedGrab_) GrabInStrips(rect, capture);
  grabbedBefore_ = true;
  bitmap.Assign(capture);
}

void TX11ScreenCapture::GrabShared(const TRect& rect, TBitmap& bitmap) {
  const size_t bytes = static_cast<size_t>(format_.BytesPerLine(rect.Width())) * rect.Height();
  if (!shared_ || shared_->Size() < bytes) {
    // The old block is released before a larger one is requested, so that the two do not take up
    // memory together.
    shared_.reset();
    // Room for the whole screen, so that the next grabs reuse the block.
    const TRect screen = ScreenRect();
    shared_ = TSharedMemoryImage::Create(
        connection_, std::max(bytes, static_cast<size_t>(format_.BytesPerLine(screen.Width())) * screen.Height()));
    if (!shared_) {
      // A failed creation rules out shared memory for the rest of this object's life. As
      // sharedGrab_ is still false, Grab goes on to read in strips.
      sharedMemory_ = false;
      return;
    }
  }
  shared_->GetImage(connection_.Root(), rect.Left, rect.Top, rect.Width(), rect.Height());
  // The server lays the rows out for the width of the rectangle, not of the screen, even though
  // the block has room for more: 100 pixels of 32 bits make a stride of 400 bytes.
  const int stride = format_.BytesPerLine(rect.Width());
  for (int y = 0; y < rect.Height(); ++y)
    format_.ToBgr(shared_->Data() + static_cast<size_t>(y) * stride, rect.Width(), bitmap.ScanLine(y));
  sharedGrab_ = true;
}

void TX11ScreenCapture::GrabInStrips(const TRect& rect, TBitmap& bitmap) {
  ReadDrawable(connection_, format_, connection_.Root(), rect, bitmap);
}

std::optional<TCursorImage> TX11ScreenCapture::Cursor() {
  if (!xfixes_) return std::nullopt;
  xcb_connection_t* c = connection_.Get();
  // Both requests are sent before either reply is awaited, so they cost one round trip together.
  const auto imageCookie = xcb_xfixes_get_cursor_image(c);
  const auto pointerCookie = xcb_query_pointer(c, connection_.Root());
  TReply<xcb_xfixes_get_cursor_image_reply_t> image(xcb_xfixes_get_cursor_image_reply(c, imageCookie, nullptr));
  TReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr));
  connection_.Check();
  // Not showing: no cursor, a pointer on another screen, or an image without a visible pixel
  // (the blank cursor programs set to hide it).
  if (!image || !pointer || !pointer->same_screen) return std::nullopt;
  const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
  const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
  // The length is checked before the copy below reads width * height pixels. The top byte of each
  // pixel is its opacity, so an image with only zeros there is invisible.
  if (count < image->width * image->height ||
      std::none_of(pixels, pixels + count, [](uint32_t pixel) { return (pixel >> 24) != 0; }))
    return std::nullopt;
  TCursorImage cursor;
  cursor.Position = {image->x, image->y};
  cursor.Hotspot = {image->xhot, image->yhot};
  cursor.Width = image->width;
  cursor.Height = image->height;
  cursor.Argb.assign(pixels, pixels + image->width * image->height);
  return cursor;
}

}  // namespace kolbrix::screen::x11
