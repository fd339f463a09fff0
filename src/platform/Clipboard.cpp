#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "formats/CheckedMath.h"
#include "formats/Exceptions.h"
#include "formats/FileFormats.h"

namespace kolbrix::platform {

using namespace formats;

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr uint32_t kBitFields = 3;

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the pixel rows start behind the info header and the colours.
uint32_t PixelOffset(const std::vector<uint8_t>& dib) {
  const uint32_t headerSize = ReadLe32(dib, 0);
  const int bitCount = dib[14] | dib[15] << 8;
  const uint32_t compression = ReadLe32(dib, 16);
  uint32_t colors = headerSize >= kInfoHeaderSize ? ReadLe32(dib, 32) : 0;
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  const uint32_t masks = compression == kBitFields && headerSize == kInfoHeaderSize ? 12 : 0;
  return static_cast<uint32_t>(CheckedAdd(CheckedAdd(headerSize, masks),
                                                    CheckedMul(colors, 4)));
}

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

}  // namespace

QImage DibToImage(const std::vector<uint8_t>& dib) {
  if (dib.size() < kInfoHeaderSize) return {};
  const uint32_t offset = PixelOffset(dib);
  std::vector<uint8_t> file(kFileHeaderSize);
  file[0] = 'B';
  file[1] = 'M';
  PutLe(file, 2, static_cast<uint32_t>(CheckedAdd(dib.size(), kFileHeaderSize)), 4);
  PutLe(file, 10, static_cast<uint32_t>(CheckedAdd(offset, kFileHeaderSize)), 4);
  file.insert(file.end(), dib.begin(), dib.end());
  return QImage::fromData(ToByteArray(file), "BMP");
}

std::vector<uint8_t> ImageToDib(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
  const int rowSize = TBitmap::BytesPerScanLine(rgb.width(), 24);
  const uint64_t pixelBytes = CheckedMul(rowSize, rgb.height());
  std::vector<uint8_t> dib(CheckedAdd(kInfoHeaderSize, pixelBytes));
  PutLe(dib, 0, kInfoHeaderSize, 4);
  PutLe(dib, 4, rgb.width(), 4);
  PutLe(dib, 8, rgb.height(), 4);
  PutLe(dib, 12, 1, 2);
  PutLe(dib, 14, 24, 2);
  PutLe(dib, 20, static_cast<uint32_t>(pixelBytes), 4);
  // Rows bottom-up, as device-independent bitmaps store them.
  for (int y = 0; y < rgb.height(); ++y)
    std::copy_n(rgb.constScanLine(y), rgb.width() * 3,
                dib.begin() + kInfoHeaderSize + static_cast<size_t>(rgb.height() - 1 - y) * rowSize);
  return dib;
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
