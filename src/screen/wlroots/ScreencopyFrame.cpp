#include "screen/wlroots/ScreencopyFrame.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "formats/core/Translation.h"
#include "screen/wlroots/ShmPixels.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace kolbrix::screen::wlroots {

using formats::TBitmap;

namespace {

// A frame is one repaint away; a compositor that takes longer is stuck.
constexpr int kFrameTimeoutMs = 5000;
// Larger than any monitor; a bigger buffer is a compositor's mistake, not a picture.
constexpr uint32_t kMaxSide = 32768;

// What the compositor says about the frame as it goes.
struct TFrameState {
  bool Offered = false;  // an shm buffer was described
  bool BufferDone = false;
  bool Ready = false;
  bool Failed = false;
  bool YInvert = false;
  uint32_t Format = 0, Width = 0, Height = 0, Stride = 0;
};

void OnBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
              uint32_t stride) {
  auto& state = *static_cast<TFrameState*>(data);
  state.Offered = true;
  state.Format = format;
  state.Width = width;
  state.Height = height;
  state.Stride = stride;
}

void OnFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<TFrameState*>(data)->YInvert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}

void OnReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<TFrameState*>(data)->Ready = true;
}

void OnFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<TFrameState*>(data)->Failed = true; }
void OnDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void OnBufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<TFrameState*>(data)->BufferDone = true; }

const zwlr_screencopy_frame_v1_listener kFrameListener = {OnBuffer, OnFlags,  OnReady,     OnFailed,
                                                          OnDamage, OnDmabuf, OnBufferDone};

// Shared memory the compositor copies the frame into, unmapped and closed with the object.
class TShmBuffer {
 public:
  TShmBuffer(wl_shm* shm, const TFrameState& frame) : size_(static_cast<size_t>(frame.Stride) * frame.Height) {
    fd_ = memfd_create("kolbrix-screencopy", MFD_CLOEXEC);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size_)) != 0)
      throw EWaylandError(formats::Tr("no shared memory for the screen copy"));
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory == MAP_FAILED) throw EWaylandError(formats::Tr("no shared memory for the screen copy"));
    memory_ = static_cast<uint8_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd_, static_cast<int32_t>(size_));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(frame.Width), static_cast<int32_t>(frame.Height),
                                        static_cast<int32_t>(frame.Stride), frame.Format);
    wl_shm_pool_destroy(pool);
  }
  ~TShmBuffer() {
    if (buffer_) wl_buffer_destroy(buffer_);
    if (memory_) munmap(memory_, size_);
    if (fd_ >= 0) close(fd_);
  }
  TShmBuffer(const TShmBuffer&) = delete;
  TShmBuffer& operator=(const TShmBuffer&) = delete;

  wl_buffer* Buffer() const { return buffer_; }
  const uint8_t* Pixels() const { return memory_; }

 private:
  size_t size_;
  int fd_ = -1;
  uint8_t* memory_ = nullptr;
  wl_buffer* buffer_ = nullptr;
};

// The frame's description checked before any memory is set aside for it.
void CheckOffer(const TFrameState& frame) {
  if (!frame.Offered) throw EWaylandError(formats::Tr("the compositor offers no screen copy into shared memory"));
  const int bytes = ShmBytesPerPixel(frame.Format);
  if (bytes == 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", frame.Format);
    throw EWaylandError(formats::FormatText(formats::Tr("the compositor offers an unknown pixel format (%s)"), code));
  }
  if (frame.Width == 0 || frame.Height == 0 || frame.Width > kMaxSide || frame.Height > kMaxSide ||
      frame.Stride < frame.Width * static_cast<uint32_t>(bytes) || frame.Stride > kMaxSide * 8)
    throw EWaylandError(formats::Tr("the compositor describes an impossible screen picture"));
}

void ToBitmap(const TFrameState& frame, const uint8_t* pixels, TBitmap& bitmap) {
  bitmap.Assign(TBitmap(static_cast<int>(frame.Width), static_cast<int>(frame.Height), formats::pf24bit));
  for (uint32_t y = 0; y < frame.Height; ++y) {
    const uint32_t source = frame.YInvert ? frame.Height - 1 - y : y;
    ShmRowToBgr(frame.Format, pixels + static_cast<size_t>(source) * frame.Stride, static_cast<int>(frame.Width),
                bitmap.ScanLine(static_cast<int>(y)));
  }
}

// Where the pixel at (x, y) of the turned picture lies in the frame, for the output's transform
// (wl_output.transform: a quarter turn counter-clockwise per step, after a mirror for 4 to 7).
formats::TPoint SourceOf(int32_t transform, int x, int y, int width, int height) {
  if (transform >= WL_OUTPUT_TRANSFORM_FLIPPED) {
    // Mirrored: the unmirrored turn of the picture's column seen from the other side.
    const int turnedWidth = transform % 2 == 1 ? height : width;
    return SourceOf(transform - WL_OUTPUT_TRANSFORM_FLIPPED, turnedWidth - 1 - x, y, width, height);
  }
  switch (transform) {
    case WL_OUTPUT_TRANSFORM_90: return {y, height - 1 - x};
    case WL_OUTPUT_TRANSFORM_180: return {width - 1 - x, height - 1 - y};
    case WL_OUTPUT_TRANSFORM_270: return {width - 1 - y, x};
    default: return {x, y};
  }
}

// The frame as the output shows it.
void TurnToOutput(int32_t transform, TBitmap& bitmap) {
  if (transform <= WL_OUTPUT_TRANSFORM_NORMAL || transform > WL_OUTPUT_TRANSFORM_FLIPPED_270) return;
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  const bool sideways = transform % 2 == 1;
  TBitmap turned(sideways ? height : width, sideways ? width : height, formats::pf24bit);
  for (int y = 0; y < turned.GetHeight(); ++y) {
    uint8_t* row = turned.ScanLine(y);
    for (int x = 0; x < turned.GetWidth(); ++x) {
      const formats::TPoint from = SourceOf(transform, x, y, width, height);
      std::memcpy(row + x * 3, bitmap.ScanLine(from.Y) + from.X * 3, 3);
    }
  }
  bitmap.Assign(turned);
}

// The frame object, destroyed with this one.
struct TFrame {
  zwlr_screencopy_frame_v1* Frame;
  ~TFrame() { zwlr_screencopy_frame_v1_destroy(Frame); }
};

}  // namespace

void CopyOutputFrame(TWaylandConnection& connection, const TWaylandOutput& output, const formats::TRect& part,
                     bool cursor, TBitmap& bitmap) {
  TFrameState state;
  TFrame frame{zwlr_screencopy_manager_v1_capture_output_region(connection.Screencopy(), cursor ? 1 : 0, output.Output,
                                                                part.Left, part.Top, part.Width(), part.Height())};
  zwlr_screencopy_frame_v1_add_listener(frame.Frame, &kFrameListener, &state);
  // Before version 3 the one buffer event is all there is; a round trip brings it.
  const bool listsBuffers = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(frame.Frame)) >= 3;
  connection.DispatchUntil([&] { return state.Failed || (listsBuffers ? state.BufferDone : state.Offered); },
                           kFrameTimeoutMs);
  if (state.Failed) throw EWaylandError(formats::Tr("the compositor refused the screen copy"));
  CheckOffer(state);
  TShmBuffer buffer(connection.Shm(), state);
  zwlr_screencopy_frame_v1_copy(frame.Frame, buffer.Buffer());
  connection.DispatchUntil([&] { return state.Ready || state.Failed; }, kFrameTimeoutMs);
  if (state.Failed) throw EWaylandError(formats::Tr("the compositor refused the screen copy"));
  ToBitmap(state, buffer.Pixels(), bitmap);
  TurnToOutput(output.Transform, bitmap);
}

}  // namespace kolbrix::screen::wlroots
