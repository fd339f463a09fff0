/*
 * Reads and replaces the root window's background, over a connection opened for each call. To read
 * it, a window that shows its parent's background is laid over the screen, copied with
 * ReadDrawable and destroyed. To set it, the picture is scaled into a pixmap of the screen's size,
 * which becomes the background and is left behind when the connection closes. Its id in two root
 * properties is how FreeSetterPixmap finds it the next time, so both properties are written, or
 * removed, together.
 */
#include "screen/x11/RootBackground.h"

#include <algorithm>
#include <vector>

#include "formats/core/Canvas.h"
#include "formats/core/Translation.h"
#include "screen/x11/DrawableImage.h"
#include "screen/x11/ServerPixelFormat.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

using formats::TBitmap;
using formats::TRect;

namespace {

const char* const kRootPixmap = "_XROOTPMAP_ID";
const char* const kSetterPixmap = "ESETROOT_PMAP_ID";

// The part of the picture that, scaled up or down evenly, covers the whole screen.
TRect CoveredPart(const TBitmap& picture, int width, int height) {
  // The larger of the two scales fills both directions, and what sticks out is cut evenly from
  // both sides. A picture of 1600x1200 on a screen of 1920x1080 has scales of 1.2 and 0.9; at 1.2
  // the part is 1600x900, starting at 0,150.
  const double scale =
      std::max(static_cast<double>(width) / picture.Width(), static_cast<double>(height) / picture.Height());
  // The clamp keeps rounding from reaching past the picture and a very long, thin picture from
  // giving a part of no size.
  const int partWidth = std::clamp(static_cast<int>(width / scale + 0.5), 1, picture.Width());
  const int partHeight = std::clamp(static_cast<int>(height / scale + 0.5), 1, picture.Height());
  return formats::Bounds((picture.Width() - partWidth) / 2, (picture.Height() - partHeight) / 2, partWidth, partHeight);
}

// Puts a 24-bit bitmap into a drawable in the server's layout, in requests the server accepts.
void PutBitmap(TXcbConnection& connection, xcb_drawable_t drawable, const TBitmap& bitmap) {
  xcb_connection_t* c = connection.Get();
  const TServerPixelFormat format = RootPixelFormat(connection);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, drawable, 0, nullptr);
  const int stride = format.BytesPerLine(bitmap.Width());
  // The server's limit counts units of 4 bytes; the 64 bytes taken off leave room for the
  // request's header beside the pixels.
  const size_t requestBytes = static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
  // A limit of 65535 units leaves 262076 bytes, or 34 rows of 7680. The upper bound keeps the
  // strip buffer small where the server takes very long requests, and the lower one keeps the loop
  // moving.
  const int stripRows = static_cast<int>(std::clamp<size_t>(requestBytes / stride, 1, 1024));
  std::vector<uint8_t> strip(static_cast<size_t>(stride) * stripRows);
  for (int top = 0; top < bitmap.Height(); top += stripRows) {
    const int rows = std::min(stripRows, bitmap.Height() - top);
    for (int y = 0; y < rows; ++y)
      format.FromBgr(bitmap.ScanLine(top + y), bitmap.Width(), strip.data() + static_cast<size_t>(y) * stride);
    // The strip can be filled again right after this call, because xcb has by then sent or copied
    // its bytes.
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<uint16_t>(bitmap.Width()),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0, connection.Screen().root_depth,
                  static_cast<uint32_t>(stride) * rows, strip.data());
  }
  xcb_free_gc(c, gc);
}

// Frees the pixmap an earlier setter kept alive: the resources of the client it left behind go.
void FreeSetterPixmap(TXcbConnection& connection) {
  const xcb_window_t root = connection.Root();
  const std::vector<uint32_t> announced = connection.Property32(root, connection.Atom(kRootPixmap), XCB_ATOM_PIXMAP);
  // KillClient takes the id of any resource and destroys all that its client owns, so a wrong id
  // here would close some running program.
  const std::vector<uint32_t> kept = connection.Property32(root, connection.Atom(kSetterPixmap), XCB_ATOM_PIXMAP);
  // Only a pixmap a setter announced under both names is one nobody else draws with.
  if (!announced.empty() && !kept.empty() && announced[0] == kept[0] && kept[0] != XCB_NONE)
    xcb_kill_client(connection.Get(), kept[0]);
}

}  // namespace

void ReadRootBackground(TBitmap& picture) {
  TXcbConnection connection;
  xcb_connection_t* c = connection.Get();
  TReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, connection.Root()), nullptr));
  if (!geometry) throw EX11Error(formats::Tr("The X11 screen does not give its size"));
  const TServerPixelFormat format = RootPixelFormat(connection);
  // The window manager leaves an override-redirect window alone: it shows at once, unframed.
  const xcb_window_t window = xcb_generate_id(c);
  // The values follow the order of their mask bits, background pixmap before override-redirect. A
  // parent-relative background needs the parent's depth, which the window gets by copying it.
  const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection.Root(), 0, 0, geometry->width, geometry->height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                    values);
  // The server handles requests in order, so the window is mapped and its background painted
  // before the first GetImage is answered.
  xcb_map_window(c, window);
  // The copy goes into a bitmap of its own, so picture stays as it was when the reading fails.
  TBitmap shown(geometry->width, geometry->height, formats::pf24bit);
  try {
    ReadDrawable(connection, format, window, formats::Bounds(0, 0, shown.Width(), shown.Height()), shown);
  } catch (...) {
    xcb_destroy_window(c, window);
    throw;
  }
  xcb_destroy_window(c, window);
  connection.Sync();
  picture.Assign(shown);
}

void SetRootBackground(const TBitmap* picture) {
  // A connection of its own, whose pixmap stays when it closes.
  TXcbConnection connection;
  xcb_connection_t* c = connection.Get();
  const xcb_window_t root = connection.Root();
  const xcb_screen_t& screen = connection.Screen();
  TReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
  if (!geometry) throw EX11Error(formats::Tr("The X11 screen does not give its size"));
  // Comes before the properties are changed below, since they hold the only record of the earlier
  // pixmap.
  FreeSetterPixmap(connection);
  if (!picture || picture->Empty()) {
    const uint32_t black[] = {screen.black_pixel};
    // A background pixel replaces whatever background pixmap the root window had.
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, black);
    xcb_delete_property(c, root, connection.Atom(kRootPixmap));
    xcb_delete_property(c, root, connection.Atom(kSetterPixmap));
  } else {
    TBitmap filled(geometry->width, geometry->height, formats::pf24bit);
    // The part has the screen's proportions but for rounding, so stretching it over the whole
    // bitmap does not distort the picture.
    filled.Canvas().StretchBitmap(formats::Rect(0, 0, filled.Width(), filled.Height()), *picture,
                                  CoveredPart(*picture, filled.Width(), filled.Height()));
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen.root_depth, pixmap, root, geometry->width, geometry->height);
    PutBitmap(connection, pixmap, filled);
    const uint32_t background[] = {pixmap};
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, background);
    for (const char* name : {kRootPixmap, kSetterPixmap})
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, connection.Atom(name), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    // Keeps everything this connection still owns after it closes, which is why PutBitmap frees
    // its graphics context. Set only now, so that after an earlier exception the pixmap goes with
    // the connection.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
  }
  // A new background is not painted by itself; clearing with a width and height of 0 reaches to
  // the window's edges and shows it.
  xcb_clear_area(c, 0, root, 0, 0, 0, 0);
  connection.Sync();
}

}  // namespace kolbrix::screen::x11
