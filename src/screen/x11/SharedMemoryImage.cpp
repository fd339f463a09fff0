/*
 * Owns a System V shared memory block that both this process and the X server have attached, and
 * has the server write images into it. Create gives out an object only when both sides are
 * attached, and undoes its own steps otherwise. The destructor detaches the server first, so the
 * connection must outlive the object.
 */
#include "screen/x11/SharedMemoryImage.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace kolbrix::screen::x11 {

bool TSharedMemoryImage::Offered(TXcbConnection& connection) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection.Get(), &xcb_shm_id);
  if (!extension || !extension->present) return false;
  TReply<xcb_shm_query_version_reply_t> version(
      xcb_shm_query_version_reply(connection.Get(), xcb_shm_query_version(connection.Get()), nullptr));
  return version != nullptr;
}

std::unique_ptr<TSharedMemoryImage> TSharedMemoryImage::Create(TXcbConnection& connection, size_t bytes) {
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* address = shmat(id, nullptr, 0);
  // shmat reports failure with the address -1, not with null.
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(connection.Get());
  // The checked request waits for the server's answer, so the server has attached the block, or
  // refused it, before the block is marked for removal.
  xcb_generic_error_t* error =
      xcb_request_check(connection.Get(), xcb_shm_attach_checked(connection.Get(), segment, id, 0));
  // Marked for removal at once: the block goes away with the last process that uses it, also
  // when this one ends abruptly.
  shmctl(id, IPC_RMID, nullptr);
  if (error) {
    std::free(error);
    shmdt(address);
    return nullptr;
  }
  return std::unique_ptr<TSharedMemoryImage>(
      new TSharedMemoryImage(connection, bytes, static_cast<uint8_t*>(address), segment));
}

TSharedMemoryImage::TSharedMemoryImage(TXcbConnection& connection, size_t size, uint8_t* data, xcb_shm_seg_t segment)
    : connection_(connection), size_(size), data_(data), segment_(segment) {}

TSharedMemoryImage::~TSharedMemoryImage() {
  xcb_shm_detach(connection_.Get(), segment_);
  // The server must have let go of the block before it is unmapped here.
  std::free(xcb_get_input_focus_reply(connection_.Get(), xcb_get_input_focus(connection_.Get()), nullptr));
  shmdt(data_);
}

// Nothing here compares the image with size_, so the caller must make sure that the rows, with
// their padding, fit the block. The pixels are in place once the reply has arrived.
void TSharedMemoryImage::GetImage(xcb_drawable_t drawable, int x, int y, int width, int height) {
  xcb_generic_error_t* error = nullptr;
  TReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
      connection_.Get(),
      xcb_shm_get_image(connection_.Get(), drawable, static_cast<int16_t>(x), static_cast<int16_t>(y),
                        static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                        segment_, 0),
      &error));
  TXcbConnection::ThrowIfError(error, "ShmGetImage");
  connection_.Check();
}

}  // namespace kolbrix::screen::x11
