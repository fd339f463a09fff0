#include "platform/Clipboard.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include "formats/core/BmpCodec.h"
#include "formats/core/Exceptions.h"
#include "formats/core/FileFormats.h"
#include "platform/BitmapImage.h"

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

// What another program left transparent is white, as in the view.
QImage OverWhite(const QImage& image) {
  if (!image.hasAlphaChannel()) return image;
  QImage white(image.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  QPainter painter(&white);
  painter.drawImage(0, 0, image);
  return white;
}

}  // namespace

QImage DibToImage(const std::vector<uint8_t>& dib) {
  TBitmap bitmap;
  ReadDib(dib.data(), dib.size(), bitmap);
  return BitmapImage(bitmap).copy();
}

std::vector<uint8_t> ImageToDib(const QImage& image) {
  const QImage rgb = OverWhite(image).convertToFormat(QImage::Format_BGR888);
  TBitmap bitmap(rgb.width(), rgb.height(), pf24bit);
  for (int y = 0; y < rgb.height(); ++y) std::copy_n(rgb.constScanLine(y), rgb.width() * 3, bitmap.ScanLine(y));
  return WriteDib(bitmap);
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
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) throw EInvalidGraphic("Format de Presse-papiers incorrect");
  bitmap.LoadFromClipboardFormat(CF_BITMAP, ImageToDib(image), {});
}

}  // namespace kolbrix::platform
