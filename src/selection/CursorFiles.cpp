#include "selection/CursorFiles.h"

#include <algorithm>

#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include "formats/core/ByteOrder.h"

namespace kolbrix::selection {

namespace {

// The file header (reserved 0, type 2, image count) and the first directory entry, whose planes
// and bit-count fields hold the hotspot in a cursor file.
constexpr qint64 kHeaderSize = 6 + 16;
constexpr uint16_t kCursorType = 2;

}  // namespace

std::optional<QCursor> LoadCursorFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray header = file.read(kHeaderSize);
  if (header.size() < kHeaderSize) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(header.constData());
  if (formats::Le16(bytes) != 0 || formats::Le16(bytes + 2) != kCursorType || formats::Le16(bytes + 4) == 0)
    return std::nullopt;
  file.seek(0);
  QImageReader reader(&file, "cur");
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const int hotX = formats::Le16(bytes + 10), hotY = formats::Le16(bytes + 12);
  return QCursor(QPixmap::fromImage(image), std::min(hotX, image.width() - 1), std::min(hotY, image.height() - 1));
}

}  // namespace kolbrix::selection
