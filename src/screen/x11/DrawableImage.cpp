/*
 * Reads a rectangle in horizontal strips, with the next requests under way while the oldest reply
 * is converted row by row into the bitmap. Requests and replies run through TPendingStrips in the
 * same order from the top down, so its first cookie is the strip that the loop has reached. When a
 * strip fails, the exception leaves through the queue's destructor, which drops the replies still
 * due.
 */
#include "screen/x11/DrawableImage.h"
#include "formats/core/Translation.h"

#include <algorithm>
#include <deque>

namespace kolbrix::screen::x11 {

namespace {

// The strips asked for and not yet read, in order. A read that fails leaves the others' replies
// to be dropped as they come, not kept by the connection.
class TPendingStrips {
 public:
  explicit TPendingStrips(xcb_connection_t* connection) : connection_(connection) {}
  ~TPendingStrips() {
    for (const xcb_get_image_cookie_t cookie : cookies_) xcb_discard_reply(connection_, cookie.sequence);
  }
  TPendingStrips(const TPendingStrips&) = delete;
  TPendingStrips& operator=(const TPendingStrips&) = delete;

  size_t Count() const { return cookies_.size(); }
  void Add(xcb_get_image_cookie_t cookie) { cookies_.push_back(cookie); }
  TReply<xcb_get_image_reply_t> TakeFirst() {
    // Taken off the queue before the wait, so that the destructor does not discard a reply already
    // fetched when an error is raised here.
    const xcb_get_image_cookie_t cookie = cookies_.front();
    cookies_.pop_front();
    xcb_generic_error_t* error = nullptr;
    TReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection_, cookie, &error));
    TXcbConnection::ThrowIfError(error, "GetImage");
    return reply;
  }

 private:
  xcb_connection_t* connection_;
  std::deque<xcb_get_image_cookie_t> cookies_;
};

}  // namespace

void ReadDrawable(TXcbConnection& connection, const TServerPixelFormat& format, xcb_drawable_t drawable,
                  const formats::TRect& rect, formats::TBitmap& bitmap) {
  xcb_connection_t* c = connection.Get();
  const int stride = format.BytesPerLine(rect.Width());
  // At 1920 pixels of 4 bytes a line takes 7680 bytes, so a strip of 262144 has 34 rows. A line
  // longer than a strip still gives one row.
  const int stripRows = static_cast<int>(std::max<size_t>(1, kGetImageStripBytes / stride));
  TPendingStrips pending(c);
  // The first row not yet asked for; it runs ahead of top by up to three strips, 102 rows at 34 a
  // strip.
  int requested = 0;
  for (int top = 0; top < rect.Height(); top += stripRows) {
    // The next strips are on their way while one is converted.
    for (; requested < rect.Height() && pending.Count() < kGetImageStripsInFlight; requested += stripRows)
      pending.Add(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(rect.Left),
                                static_cast<int16_t>(rect.Top + requested), static_cast<uint16_t>(rect.Width()),
                                static_cast<uint16_t>(std::min(stripRows, rect.Height() - requested)), ~0u));
    const TReply<xcb_get_image_reply_t> reply = pending.TakeFirst();
    connection.Check();
    // The last strip may be shorter: 1080 rows in strips of 34 leave 26 for it.
    const int rows = std::min(stripRows, rect.Height() - top);
    // The length is checked before the rows are converted, as a short reply would be read past its
    // end.
    if (!reply || xcb_get_image_data_length(reply.get()) < stride * rows)
      throw EX11Error(formats::Tr("Incomplete X11 image"));
    const uint8_t* data = xcb_get_image_data(reply.get());
    for (int y = 0; y < rows; ++y)
      format.ToBgr(data + static_cast<size_t>(y) * stride, rect.Width(), bitmap.ScanLine(top + y));
  }
}

}  // namespace kolbrix::screen::x11
