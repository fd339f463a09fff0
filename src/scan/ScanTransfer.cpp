#include "scan/ScanTransfer.h"

#include <algorithm>
#include <vector>

#include "formats/core/Exceptions.h"

namespace kolbrix::scan {

using scan::TProgress;
using scan::TSaneDevice;
using scan::TSaneFrameFormat;
using scan::TSaneFrameKind;
using scan::TSaneRead;
using scan::TSaneStart;

namespace {

constexpr std::size_t kReadSize = 64 * 1024;
constexpr int kMostFrames = 3;

// The bytes a frame announced; 0 when the device does not know its height.
uint64_t AnnouncedBytes(const TSaneFrameFormat& format) {
  if (format.Lines < 0 || format.BytesPerLine < 0) return 0;
  return static_cast<uint64_t>(format.BytesPerLine) * static_cast<uint64_t>(format.Lines);
}

int FramesOfPicture(const TSaneFrameFormat& format) {
  return format.Kind == TSaneFrameKind::Gray || format.Kind == TSaneFrameKind::Rgb ? 1 : kMostFrames;
}

// Reads one started frame to its end into the picture.
TTransferResult ReadFrame(TSaneDevice& device, TScanPicture& picture, const TSaneFrameFormat& format, int frameIndex,
                          TProgress& progress) {
  const uint64_t announced = AnnouncedBytes(format);
  const int frames = FramesOfPicture(format);
  std::vector<uint8_t> buffer(kReadSize);
  uint64_t done = 0;
  for (;;) {
    // SANE's backends stop their reader threads wherever they are, also while such a thread
    // still sets itself up and may hold the process's allocator locks, which would then stay
    // held for good: a cancel waits for the frame's first bytes, which come once it runs.
    if (progress.Cancelled() && done > 0) return TTransferResult::Cancelled;
    std::size_t count = 0;
    const TSaneRead read = device.Read(buffer.data(), buffer.size(), count);
    if (read == TSaneRead::EndOfFrame)
      return progress.Cancelled() ? TTransferResult::Cancelled : TTransferResult::Picture;
    if (read == TSaneRead::Failed) return TTransferResult::Failed;
    picture.Append(buffer.data(), count);
    done += count;
    if (announced > 0)
      progress.SetPercent(static_cast<int>((frameIndex * 100 + std::min(done, announced) * 100 / announced) / frames));
    else
      progress.SetPercent(-1);
  }
}

TTransferResult ReadPicture(TSaneDevice& device, TScanPicture& picture, TProgress& progress) {
  for (int frame = 0; frame < kMostFrames; ++frame) {
    const TSaneStart start = device.Start();
    if (start == TSaneStart::NoDocument && frame == 0) return TTransferResult::NoDocument;
    const auto format = start == TSaneStart::Started ? device.FrameFormat() : std::nullopt;
    if (!format) return TTransferResult::Failed;
    picture.BeginFrame(*format);
    const TTransferResult read = ReadFrame(device, picture, *format, frame, progress);
    if (read != TTransferResult::Picture) return read;
    picture.EndFrame();
    if (format->LastFrame) break;
  }
  return TTransferResult::Picture;
}

}  // namespace

TTransferResult TransferPicture(TSaneDevice& device, TScanPicture& picture, TProgress& progress) {
  TTransferResult result = TTransferResult::Failed;
  try {
    result = ReadPicture(device, picture, progress);
  } catch (const formats::Exception&) {
    // Frames that make no picture, or one above the pixel-buffer limit.
  }
  if (result == TTransferResult::Failed || result == TTransferResult::Cancelled) device.Cancel();
  return result;
}

}  // namespace kolbrix::scan
