#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "formats/core/BmpCodec.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "platform/BitmapImage.h"
#include "platform/WindowFileContexts.h"

namespace kolbrix::platform {

using namespace formats;

namespace {

// The mime type of a named clipboard format, empty for the bitmap formats.
QString MimeType(uint16_t format) {
  const std::string name = ClipboardFormatName(format);
  if (name == "GIF Image") return QStringLiteral("image/gif");
  if (name == "PCX Image") return QStringLiteral("image/x-pcx");
  return {};
}

QByteArray ToByteArray(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// One channel of a pixel laid over white at its opacity.
uint8_t OverWhite(int channel, int alpha) {
  return static_cast<uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Row y of an image of 32-bit pixels as blue, green, red, what another program left transparent
// white, as in the view.
void PutRowOverWhite(const QImage& image, int y, uint8_t* bgr) {
  const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  for (int x = 0; x < image.width(); ++x, bgr += 3) {
    const int alpha = qAlpha(pixels[x]);
    bgr[0] = OverWhite(qBlue(pixels[x]), alpha);
    bgr[1] = OverWhite(qGreen(pixels[x]), alpha);
    bgr[2] = OverWhite(qRed(pixels[x]), alpha);
  }
}

}  // namespace

QImage DibToImage(const std::vector<uint8_t>& dib) {
  TBitmap bitmap;
  ReadDib(dib.data(), dib.size(), bitmap);
  return BitmapImage(bitmap).copy();
}

void ClipboardAssign(const TPicture& picture) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  if (!picture.Graphic()) return;
  uint16_t format = 0;
  std::vector<uint8_t> data;
  TPalette palette;
  picture.SaveToClipboardFormat(format, data, palette);
  auto mime = std::make_unique<QMimeData>();
  if (const QString type = MimeType(format); !type.isEmpty())
    mime->setData(type, ToByteArray(data));
  else
    mime->setImageData(DibToImage(data));
  clipboard->setMimeData(mime.release());
}

bool ClipboardHasFormat(uint16_t format) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return false;
  if (const QString type = MimeType(format); !type.isEmpty()) return mime->hasFormat(type);
  return (format == CF_BITMAP || format == CF_DIB) && mime->hasImage();
}

void ClipboardGetBitmap(TBitmap& bitmap) {
  const QImage offered = QGuiApplication::clipboard()->image();
  if (offered.isNull()) throw EInvalidGraphic("Format de Presse-papiers incorrect");
  // The bitmap refuses a size above the window's limit before anything is copied.
  TBitmap pixels(offered.width(), offered.height(), pf24bit, WindowReadContext().PixelBufferLimit);
  const bool direct = offered.format() == QImage::Format_RGB32 || offered.format() == QImage::Format_ARGB32;
  const QImage image = direct ? offered : offered.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) PutRowOverWhite(image, y, pixels.ScanLine(y));
  bitmap.Assign(pixels);
}

}  // namespace kolbrix::platform
