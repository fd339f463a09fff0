// The print page of a 24-megapixel picture drawn at 300 dpi into an image, beside QPainter
// drawing the same picture, scaled into the same rectangle, alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "formats/core/Bitmap.h"
#include "print/QuickReportImage.h"

namespace {

constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;
constexpr double kDpi = 300;

const kolbrix::formats::TBitmap& Picture() {
  static const kolbrix::formats::TBitmap* bitmap = [] {
    auto* b = new kolbrix::formats::TBitmap(kPictureWidth, kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
      uint8_t* row = b->ScanLine(y);
      for (int x = 0; x < kPictureWidth; ++x) {
        row[3 * x] = static_cast<uint8_t>(x * 7 + y);
        row[3 * x + 1] = static_cast<uint8_t>(y * 3);
        row[3 * x + 2] = static_cast<uint8_t>(x ^ y);
      }
    }
    return b;
  }();
  return *bitmap;
}

QImage A4Page() {
  QImage page(2480, 3508, QImage::Format_RGB32);
  page.setDotsPerMeterX(static_cast<int>(kDpi / 0.0254 + 0.5));
  page.setDotsPerMeterY(static_cast<int>(kDpi / 0.0254 + 0.5));
  page.fill(Qt::white);
  return page;
}

void BM_PrintPageOf24MegapixelsAt300Dpi(benchmark::State& state) {
  kolbrix::formats::TPicture picture;
  picture.SetGraphic(&Picture());
  kolbrix::print::TQuickReportImage report;
  report.QRImage1.SetPicture(picture);
  QImage page = A4Page();
  for (auto _ : state) {
    report.DrawPage(page);
    benchmark::DoNotOptimize(page.constBits());
  }
}
BENCHMARK(BM_PrintPageOf24MegapixelsAt300Dpi)->Unit(benchmark::kMillisecond);

// The peer: the picture as a QImage of its own, smoothly scaled into the box the page gives it.
void BM_QPainterScaledPictureAlone(benchmark::State& state) {
  const kolbrix::formats::TBitmap& bitmap = Picture();
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* source = bitmap.ScanLine(y);
    uint8_t* target = image.scanLine(y);
    for (int x = 0; x < kPictureWidth; ++x) {
      target[3 * x] = source[3 * x + 2];
      target[3 * x + 1] = source[3 * x + 1];
      target[3 * x + 2] = source[3 * x];
    }
  }
  // 6000 x 4000 fitted into the 2000 x 3000 box at (240, 256): 2000 x 1333, centred.
  const QRect target(240, 256 + 833, 2000, 1333);
  QImage page = A4Page();
  for (auto _ : state) {
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.end();
    benchmark::DoNotOptimize(page.constBits());
  }
}
BENCHMARK(BM_QPainterScaledPictureAlone)->Unit(benchmark::kMillisecond);

}  // namespace
