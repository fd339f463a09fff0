#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xcb/shm.h>

#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

// A block of memory the X server writes images into (MIT-SHM), so that the pixels of a capture
// do not travel through the connection.
class TSharedMemoryImage {
 public:
  // A block of at least bytes that the server has attached; none when the server offers no
  // shared memory or cannot reach ours (a display on another machine, another IPC namespace).
  static std::unique_ptr<TSharedMemoryImage> Create(TXcbConnection& connection, size_t bytes);
  ~TSharedMemoryImage();
  TSharedMemoryImage(const TSharedMemoryImage&) = delete;
  TSharedMemoryImage& operator=(const TSharedMemoryImage&) = delete;

  size_t Size() const { return size_; }
  const uint8_t* Data() const { return data_; }
  // Whether the server offers shared memory at all.
  static bool Offered(TXcbConnection& connection);
  // Has the server write the ZPixmap of a rectangle of a drawable at the block's start.
  void GetImage(xcb_drawable_t drawable, int x, int y, int width, int height);

 private:
  TSharedMemoryImage(TXcbConnection& connection, size_t size, uint8_t* data, xcb_shm_seg_t segment);

  TXcbConnection& connection_;
  size_t size_;
  uint8_t* data_;
  xcb_shm_seg_t segment_;
};

}  // namespace kolbrix::screen::x11
