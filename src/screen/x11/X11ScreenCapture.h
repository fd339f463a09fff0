#pragma once

#include <memory>

#include "screen/core/ScreenCapture.h"
#include "screen/x11/ServerPixelFormat.h"
#include "screen/x11/SharedMemoryImage.h"
#include "screen/x11/X11Windows.h"
#include "screen/x11/XcbConnection.h"

namespace kolbrix::screen::x11 {

// When a grab goes through a shared memory segment. A fresh segment costs more than it saves:
// the server and this process both fault its pages in, so a one-shot capture is quicker through
// GetImage in strips, and the segment pays only once it is reused.
enum TSharedMemoryUse { smNever, smWhenReused, smAlways };

// The screen of an X11 display: the root window's pixels through GetImage in strips, or through
// shared memory when the server offers it and the use allows it; the foreground window from the
// window manager; the cursor from XFixes.
class TX11ScreenCapture : public TScreenCapture {
 public:
  explicit TX11ScreenCapture(TXcbConnection& connection, TSharedMemoryUse use = smWhenReused);

  std::string Unavailable() const override { return {}; }
  formats::TRect ScreenRect() override;
  std::optional<formats::TRect> ForegroundWindow(TWindowArea area) override;
  void Grab(const formats::TRect& rect, formats::TBitmap& bitmap) override;
  std::optional<TCursorImage> Cursor() override;

  // Whether the last grab went through shared memory.
  bool GrabbedThroughSharedMemory() const { return sharedGrab_; }

 private:
  void GrabShared(const formats::TRect& rect, formats::TBitmap& bitmap);
  void GrabInStrips(const formats::TRect& rect, formats::TBitmap& bitmap);

  TXcbConnection& connection_;
  TX11Windows windows_;
  TServerPixelFormat format_;
  bool sharedMemory_;
  bool grabbedBefore_;
  std::unique_ptr<TSharedMemoryImage> shared_;
  bool sharedGrab_ = false;
  bool xfixes_ = false;
};

}  // namespace kolbrix::screen::x11
