#include "scan/ScanTransfer.h"

#include <algorithm>

#include "formats/core/FormatHost.h"

namespace kolbrix::scan {

using platform::TProgress;
using platform::TSaneDevice;
using platform::TSaneFrameFormat;
using platform::TSaneFrameKind;
using platform::TSaneRead;
using platform::TSaneStart;

namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// The bytes a frame announced; 0 when the device does not know its height.
uint64_t AnnouncedBytes(const TSaneFrameFormat& format) {
  if (format.Lines < 0 || format.BytesPerLine < 0) return 0;
  return static_cast<uint64_t>(format.BytesPerLine) * static_cast<uint64_t>(format.Lines);
}

int FramesOfPicture(const TSaneFrameFormat& format) {
  return format.Kind == TSaneFrameKind::Gray || format.Kind == TSaneFrameKind::Rgb ? 1 : 3;
}

enum class TFrameResult { Complete, Failed, Cancelled };

// Reads one started frame to its end. A frame never takes more memory than a bitmap may.
TFrameResult ReadFrame(TSaneDevice& device, TScanFrame& frame, int frameIndex, TProgress& progress) {
  const uint64_t announced = AnnouncedBytes(frame.Format);
  const uint64_t limit = formats::FormatHost().PixelBufferLimit;
  if (announced > limit) return TFrameResult::Failed;
  frame.Data.reserve(static_cast<std::size_t>(announced));
  const int frames = FramesOfPicture(frame.Format);
  for (;;) {
    if (progress.Cancelled()) return TFrameResult::Cancelled;
    const std::size_t used = frame.Data.size();
    if (used + kReadSize > limit) return TFrameResult::Failed;
    frame.Data.resize(used + kReadSize);
    std::size_t count = 0;
    const TSaneRead read = device.Read(frame.Data.data() + used, kReadSize, count);
    frame.Data.resize(used + count);
    if (read == TSaneRead::EndOfFrame) return TFrameResult::Complete;
    if (read == TSaneRead::Failed) return TFrameResult::Failed;
    if (announced > 0) {
      const uint64_t done = std::min<uint64_t>(frame.Data.size(), announced);
      progress.SetPercent(static_cast<int>((frameIndex * 100 + done * 100 / announced) / frames));
    } else {
      progress.SetPercent(-1);
    }
  }
}

}  // namespace

TTransferResult TransferPicture(TSaneDevice& device, std::vector<TScanFrame>& frames, TProgress& progress) {
  frames.clear();
  for (;;) {
    const TSaneStart start = device.Start();
    if (start == TSaneStart::NoDocument && frames.empty()) return TTransferResult::NoDocument;
    const auto format = start == TSaneStart::Started ? device.FrameFormat() : std::nullopt;
    if (!format) {
      device.Cancel();
      return TTransferResult::Failed;
    }
    frames.push_back({*format, {}});
    const TFrameResult read = ReadFrame(device, frames.back(), static_cast<int>(frames.size()) - 1, progress);
    if (read != TFrameResult::Complete) {
      device.Cancel();
      return read == TFrameResult::Cancelled ? TTransferResult::Cancelled : TTransferResult::Failed;
    }
    if (format->LastFrame || frames.size() >= 3) return TTransferResult::Picture;
  }
}

}  // namespace kolbrix::scan
