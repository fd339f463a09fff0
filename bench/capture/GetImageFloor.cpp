// The least a program can do to save the screen of an X11 display as a 24-bit BMP file: the
// root window through GetImage in the strips kolbrix-capture asks for, as many on their way at a
// time, each reply's blue, green, red bytes put straight into the file's rows (bottom row first,
// as the format stores them), the file written in one call and flushed to the disk with fsync. It
// links nothing of the program but the strips' sizes, checks only what it must, and writes the
// bytes kolbrix-capture writes: the capture benchmark times the tool beside it.
// Usage: getimage-bmp-floor OUTPUT.bmp   (a screen of 32-bit pixels, blue in the low byte)

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>

#include "screen/x11/DrawableImage.h"

namespace {

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

// The file and info headers of an uncompressed bottom-up 24-bit BMP file.
constexpr size_t kHeaderBytes = 54;
void WriteHeaders(uint8_t* header, int width, int height, size_t pixelBytes) {
  std::memset(header, 0, kHeaderBytes);
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<uint32_t>(kHeaderBytes + pixelBytes));
  Put32(header + 10, kHeaderBytes);
  Put32(header + 14, 40);
  Put32(header + 18, static_cast<uint32_t>(width));
  Put32(header + 22, static_cast<uint32_t>(height));
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 34, static_cast<uint32_t>(pixelBytes));
}

bool WriteAll(int file, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(file, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

int Fail(const char* message) {
  std::fprintf(stderr, "getimage-bmp-floor: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: getimage-bmp-floor OUTPUT.bmp");
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) return Fail("no X11 display");
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const int width = screens.data->width_in_pixels, height = screens.data->height_in_pixels;
  const int stride = width * 4;
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const int stripRows = static_cast<int>(std::max<size_t>(1, kolbrix::screen::x11::kGetImageStripBytes / stride));

  const size_t pixelBytes = static_cast<size_t>(rowBytes) * height;
  // Fresh pages come zeroed, as the rows' padding must be, and in huge pages as the program's
  // bitmaps do, so that the floor pays no more page faults than the tool.
  const size_t fileBytes = kHeaderBytes + pixelBytes;
  void* mapped = mmap(nullptr, fileBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return Fail("no memory");
  madvise(mapped, fileBytes, MADV_HUGEPAGE);
  const std::span<uint8_t> file(static_cast<uint8_t*>(mapped), fileBytes);
  WriteHeaders(file.data(), width, height, pixelBytes);
  auto request = [&](int top) {
    return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screens.data->root, 0, static_cast<int16_t>(top),
                         static_cast<uint16_t>(width), static_cast<uint16_t>(std::min(stripRows, height - top)), ~0u);
  };
  std::deque<xcb_get_image_cookie_t> cookies;
  int requested = 0;
  for (int top = 0; top < height; top += stripRows) {
    for (; requested < height && cookies.size() < kolbrix::screen::x11::kGetImageStripsInFlight; requested += stripRows)
      cookies.push_back(request(requested));
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookies.front(), nullptr);
    cookies.pop_front();
    const int rows = std::min(stripRows, height - top);
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply) < stride * rows)
      return Fail("GetImage failed or gave no 32-bit pixels");
    const uint8_t* source = xcb_get_image_data(reply);
    for (int y = top; y < top + rows; ++y, source += stride) {
      uint8_t* target = file.data() + kHeaderBytes + static_cast<size_t>(height - 1 - y) * rowBytes;
      // Four bytes at a time, the fourth overwritten by the next pixel's blue.
      for (int x = 0; x + 1 < width; ++x) std::memcpy(target + 3 * x, source + 4 * x, 4);
      std::memcpy(target + 3 * (width - 1), source + 4 * (width - 1), 3);
    }
    std::free(reply);
  }
  xcb_disconnect(c);

  const int output = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) return Fail("cannot create the file");
  if (!WriteAll(output, file.data(), file.size()) || fsync(output) != 0 || close(output) != 0)
    return Fail("cannot write the file");
  return 0;
}
