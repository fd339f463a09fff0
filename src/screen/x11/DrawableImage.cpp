#include "screen/x11/DrawableImage.h"
#include "formats/core/Translation.h"

#include <algorithm>

namespace kolbrix::screen::x11 {

void ReadDrawable(TXcbConnection& connection, const TServerPixelFormat& format, xcb_drawable_t drawable,
                  const formats::TRect& rect, formats::TBitmap& bitmap) {
  xcb_connection_t* c = connection.Get();
  const int stride = format.BytesPerLine(rect.Width());
  const int stripRows = static_cast<int>(std::max<size_t>(1, kGetImageStripBytes / stride));
  auto request = [&](int top) {
    return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(rect.Left),
                         static_cast<int16_t>(rect.Top + top), static_cast<uint16_t>(rect.Width()),
                         static_cast<uint16_t>(std::min(stripRows, rect.Height() - top)), ~0u);
  };
  // The next strip is on its way while one is converted.
  xcb_get_image_cookie_t next = request(0);
  for (int top = 0; top < rect.Height(); top += stripRows) {
    const xcb_get_image_cookie_t cookie = next;
    if (top + stripRows < rect.Height()) next = request(top + stripRows);
    xcb_generic_error_t* error = nullptr;
    TReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, &error));
    TXcbConnection::ThrowIfError(error, "GetImage");
    connection.Check();
    const int rows = std::min(stripRows, rect.Height() - top);
    if (xcb_get_image_data_length(reply.get()) < stride * rows) throw EX11Error(formats::Tr("Incomplete X11 image"));
    const uint8_t* data = xcb_get_image_data(reply.get());
    for (int y = 0; y < rows; ++y)
      format.ToBgr(data + static_cast<size_t>(y) * stride, rect.Width(), bitmap.ScanLine(top + y));
  }
}

}  // namespace kolbrix::screen::x11
