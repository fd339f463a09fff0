#include "platform/ReducedImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kolbrix::platform {

namespace {

// An image's rows as blue, green, red: a 24-bit image's own, an indexed one's looked up in its
// colour table one row at a time, so that no whole copy of the picture is made.
class TBgrRows {
 public:
  explicit TBgrRows(const QImage& image) : image_(image) {
    if (image.format() != QImage::Format_Indexed8) return;
    const QList<QRgb> table = image.colorTable();
    for (size_t i = 0; i < colors_.size() && i < static_cast<size_t>(table.size()); ++i)
      colors_[i] = {static_cast<uchar>(qBlue(table[i])), static_cast<uchar>(qGreen(table[i])),
                    static_cast<uchar>(qRed(table[i]))};
    row_.resize(static_cast<size_t>(image.width()) * 3);
  }

  const uchar* operator[](int y) {
    const uchar* line = image_.constScanLine(y);
    if (row_.empty()) return line;
    for (int x = 0; x < image_.width(); ++x) std::memcpy(&row_[static_cast<size_t>(x) * 3], colors_[line[x]].data(), 3);
    return row_.data();
  }

 private:
  const QImage& image_;
  std::array<std::array<uchar, 3>, 256> colors_{};
  std::vector<uchar> row_;
};

// A 24-bit or indexed picture averaged over blocks of factor x factor pixels, those at the right
// and bottom edges as far as the picture goes, into 32-bit pixels.
QImage AveragedBlocks(const QImage& source, int factor) {
  const int width = (source.width() + factor - 1) / factor, height = (source.height() + factor - 1) / factor;
  QImage averaged(width, height, QImage::Format_RGB32);
  TBgrRows bgr(source);
  std::vector<uint32_t> sums(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int top = y * factor, bottom = std::min(top + factor, source.height());
    for (int row = top; row < bottom; ++row) {
      const uchar* pixel = bgr[row];
      uint32_t* sum = sums.data();
      for (int x = 0; x < source.width(); sum += 3) {
        for (const int end = std::min(x + factor, source.width()); x < end; ++x, pixel += 3) {
          sum[0] += pixel[0];
          sum[1] += pixel[1];
          sum[2] += pixel[2];
        }
      }
    }
    auto* out = reinterpret_cast<QRgb*>(averaged.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const uint32_t count =
          static_cast<uint32_t>((std::min((x + 1) * factor, source.width()) - x * factor) * (bottom - top));
      const uint32_t* sum = &sums[static_cast<size_t>(x) * 3];
      out[x] = qRgb(static_cast<int>((sum[2] + count / 2) / count), static_cast<int>((sum[1] + count / 2) / count),
                    static_cast<int>((sum[0] + count / 2) / count));
    }
  }
  return averaged;
}

}  // namespace

QImage ReducedImage(const QImage& source, QSize size) {
  if (size.isEmpty() || source.isNull()) return QImage();
  // Smooth scaling works on 32-bit pixels. A 24-bit or 8-bit indexed picture reduced to half or
  // less is first averaged over whole blocks straight from its own pixels, so that only a reduced
  // copy of it is ever made; one reduced less is converted whole.
  const bool averages = source.format() == QImage::Format_BGR888 || source.format() == QImage::Format_Indexed8;
  const int factor = std::min(source.width() / size.width(), source.height() / size.height());
  const QImage scalable = !averages     ? source
                          : factor >= 2 ? AveragedBlocks(source, factor)
                                        : source.convertToFormat(QImage::Format_RGB32);
  return scalable.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace kolbrix::platform
