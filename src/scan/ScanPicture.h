#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/core/Bitmap.h"
#include "scan/SaneLibrary.h"

namespace kolbrix::scan {

// Builds the bitmap of one scanned picture while its frames arrive: a grey or a colour frame,
// or the red, green and blue frames of a three-pass scan. Rows go into the bitmap as soon as
// they are complete, so the device's bytes are never held twice. One-bit grey gives a
// black-and-white bitmap, other grey a grey-level bitmap, colour a 24-bit bitmap; 16-bit
// samples keep their high byte. Rows beyond those a frame announced are dropped; a device that
// does not know the height gives as many rows as arrive. Frames that do not make a picture
// raise EInvalidGraphic, and a bitmap above the pixel-buffer limit the limit's error.
class TScanPicture {
 public:
  void BeginFrame(const scan::TSaneFrameFormat& format);
  // The next bytes of the frame begun last.
  void Append(const uint8_t* data, std::size_t count);
  void EndFrame();
  // The picture, once its frames have ended.
  std::unique_ptr<formats::TBitmap> Finish();

 private:
  using TRowSpreader = void (*)(const uint8_t* source, uint8_t* target, int width);

  void CheckFrame(const scan::TSaneFrameFormat& format) const;
  void CreateBitmap(const scan::TSaneFrameFormat& format);
  void AddRow(const uint8_t* row);

  std::vector<scan::TSaneFrameKind> kinds_;  // of the frames begun
  scan::TSaneFrameFormat format_;            // of the frame under way
  TRowSpreader spreadRow_ = nullptr;
  std::unique_ptr<formats::TBitmap> bitmap_;
  std::vector<uint8_t> partialRow_;
  int rows_ = 0;       // of the frame under way
  int height_ = -1;    // rows every ended frame gave; -1 before the first
  bool open_ = false;  // a frame is under way
};

}  // namespace kolbrix::scan
