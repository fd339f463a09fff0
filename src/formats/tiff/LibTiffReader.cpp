#include "formats/tiff/LibTiffReader.h"

#include "formats/tiff/TiffLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/codecs/DecodedRows.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/tiff/LibTiffSamples.h"

namespace kolbrix::formats {

namespace {

// The file as libtiff's client procedures see it, and the first error libtiff reported: bytes in
// memory, or a stream read where the file starts in it.
struct TClientFile {
  const uint8_t* Data = nullptr;
  uint64_t Size = 0;
  uint64_t Position = 0;
  std::string Error;
  TStream* Stream = nullptr;
  int64_t Start = 0;
};

TClientFile& ClientOf(thandle_t handle) { return *static_cast<TClientFile*>(handle); }

// Exceptions stay out of libtiff: a stream that fails reads nothing.
tmsize_t ReadStreamBytes(TClientFile& file, void* buffer, tmsize_t count) {
  try {
    file.Stream->SetPosition(file.Start + static_cast<int64_t>(file.Position));
    const int64_t read = file.Stream->Read(buffer, count);
    file.Position += static_cast<uint64_t>(read);
    return static_cast<tmsize_t>(read);
  } catch (const Exception&) {
    return 0;
  }
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  TClientFile& file = ClientOf(handle);
  if (file.Stream) return ReadStreamBytes(file, buffer, count);
  const uint64_t available = file.Position < file.Size ? file.Size - file.Position : 0;
  const auto bytes = static_cast<uint64_t>(std::max<tmsize_t>(count, 0));
  const uint64_t copied = std::min(bytes, available);
  std::memcpy(buffer, file.Data + file.Position, copied);
  file.Position += copied;
  return static_cast<tmsize_t>(copied);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  TClientFile& file = ClientOf(handle);
  const uint64_t base = whence == SEEK_CUR ? file.Position : whence == SEEK_END ? file.Size : 0;
  file.Position = base + offset;
  return file.Position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return ClientOf(handle).Size; }

// A file in memory already is read there, as from a mapped file.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  if (ClientOf(handle).Stream) return 0;
  *base = const_cast<uint8_t*>(ClientOf(handle).Data);
  *size = ClientOf(handle).Size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

int KeepError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto& file = *static_cast<TClientFile*>(user);
  if (file.Error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    file.Error = text;
  }
  return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffDeleter {
  void operator()(TIFF* tiff) const { Tiff().TIFFClose(tiff); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffDeleter>;

struct TOptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { Tiff().TIFFOpenOptionsFree(options); }
};

[[noreturn]] void Refuse(const TClientFile& file, const std::string& fallback) {
  throw Exception("TIFF: " + (file.Error.empty() ? fallback : file.Error));
}

TTiffHandle Open(TClientFile& file, uint64_t pixelBufferLimit) {
  std::unique_ptr<TIFFOpenOptions, TOptionsDeleter> options(Tiff().TIFFOpenOptionsAlloc());
  if (!options) throw Exception("TIFF: not enough memory for libtiff");
  Tiff().TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &file);
  Tiff().TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, &file);
  // No single buffer of libtiff's may outgrow the pixel buffers of the program.
  Tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                             static_cast<tmsize_t>(std::min<uint64_t>(pixelBufferLimit, INT64_MAX)));
  TTiffHandle tiff(Tiff().TIFFClientOpenExt("TIFF", "r", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                            MapProc, UnmapProc, options.get()));
  if (!tiff) Refuse(file, "invalid file");
  return tiff;
}

// A compression libtiff was built without, named.
void RequireCodec(TIFF* tiff) {
  const auto compression = TiffField<uint16_t>(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (Tiff().TIFFIsCODECConfigured(compression)) return;
  const TIFFCodec* codec = Tiff().TIFFFindCODEC(compression);
  throw Exception(codec ? FormatText("TIFF: compression %u (%s) is not supported", compression, codec->name)
                        : FormatText("TIFF: compression %u is not supported", compression));
}

// Premultiplied red, green, blue and opacity, as libtiff's RGBA interface gives them, onto white.
void PutPremultipliedRow(const uint32_t* abgr, int width, uint8_t* bgr) {
  for (int x = 0; x < width; ++x, bgr += 3) {
    const uint32_t p = abgr[x];
    const uint32_t transparency = 255 - TIFFGetA(p);
    bgr[0] = static_cast<uint8_t>(std::min<uint32_t>(TIFFGetB(p) + transparency, 255));
    bgr[1] = static_cast<uint8_t>(std::min<uint32_t>(TIFFGetG(p) + transparency, 255));
    bgr[2] = static_cast<uint8_t>(std::min<uint32_t>(TIFFGetR(p) + transparency, 255));
  }
}

// Pictures up to this size are read whatever their file's size.
constexpr uint64_t kPixelsAlwaysAllowed = uint64_t{1} << 22;
// The most pixels one byte of a file can stand for: well beyond what fax coding makes of a blank
// page, the strongest compression of real files.
constexpr uint64_t kMostPixelsPerByte = uint64_t{1} << 14;

// A picture its file cannot fill is refused before anything is allocated for it, and so is one
// whose 4-byte raster outgrows the pixel-buffer limit.
void RequireRoomFor(uint32_t width, uint32_t height, uint64_t fileSize, uint64_t limit) {
  const uint64_t pixels = CheckedMul(width, height);
  if (pixels > kPixelsAlwaysAllowed && pixels / kMostPixelsPerByte > fileSize)
    throw Exception(FormatText("TIFF: %u x %u pixels cannot come from a file of %llu bytes", width, height,
                               static_cast<unsigned long long>(fileSize)));
  if (CheckedMul(pixels, 4) > limit) throw Exception(PixelBufferTooLarge(width, height, CheckedMul(pixels, 4), limit));
}

void ReadRgba(TIFF* tiff, TClientFile& file, int orientation, TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<uint32_t> raster(CheckedMul(width, height));
  // Asked for the page's own orientation, libtiff keeps the rows and columns as stored.
  if (!Tiff().TIFFReadRGBAImageOriented(tiff, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                        raster.data(), orientation, 0))
    Refuse(file, "the picture cannot be decoded");
  for (int y = 0; y < height; ++y)
    PutPremultipliedRow(raster.data() + static_cast<size_t>(y) * width, width, bitmap.ScanLine(y));
}

std::vector<uint8_t> ProfileOf(TIFF* tiff) {
  uint32_t size = 0;
  void* profile = nullptr;
  if (Tiff().TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) != 1 || !profile) return {};
  return std::vector<uint8_t>(static_cast<uint8_t*>(profile), static_cast<uint8_t*>(profile) + size);
}

// The inks of a CMYK page whose profile describes them, as its samples come at 8 bits.
TInkConverter InkConverterOf(TIFF* tiff, const std::vector<uint8_t>& profile) {
  const auto samples = TiffField<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  if (TiffField<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) != PHOTOMETRIC_SEPARATED ||
      TiffField<uint16_t>(tiff, TIFFTAG_INKSET, INKSET_CMYK) != INKSET_CMYK || samples < 4)
    return {};
  return TInkConverter(profile, {.ExtraSamples = samples - 4});
}

struct TPageSize {
  uint32_t Width = 0;
  uint32_t Height = 0;
};

// The current page's size, refused as a decode refuses it before anything is allocated.
TPageSize RequireDecodableSize(TIFF* tiff, uint64_t fileSize, uint64_t limit) {
  RequireCodec(tiff);
  const TPageSize size{TiffField<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0),
                       TiffField<uint32_t>(tiff, TIFFTAG_IMAGELENGTH, 0)};
  if (size.Width == 0 || size.Height == 0 || size.Width > INT32_MAX || size.Height > INT32_MAX)
    throw Exception("Invalid TIFF file.");
  RequireRoomFor(size.Width, size.Height, fileSize, limit);
  return size;
}

// Which of libtiff's ways reads the page: its RGBA interface, its samples; a page neither reads
// is refused with the cause.
struct TPageReaders {
  bool Rgba = false;
  bool Samples = false;
};

TPageReaders RequireReaders(TIFF* tiff) {
  char reason[1024] = "";
  std::string samplesRefusal;
  const TPageReaders readers{Tiff().TIFFRGBAImageOK(tiff, reason) != 0, ReadsSamples(tiff, samplesRefusal)};
  if (!readers.Rgba && !readers.Samples)
    throw Exception("TIFF: " + (samplesRefusal.empty() ? std::string(reason) : samplesRefusal));
  return readers;
}

int OrientationOf(TIFF* tiff) {
  return std::clamp<int>(TiffField<uint16_t>(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT), 1, 8);
}

}  // namespace

void ReadWithLibTiff(const uint8_t* data, size_t size, int page, TBitmap& bitmap) {
  TClientFile file{data, size, 0, {}};
  const uint64_t limit = bitmap.PixelBufferLimit();
  const TTiffHandle tiff = Open(file, limit);
  if (page > 0 && !Tiff().TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(page)))
    throw Exception(FormatText("TIFF: the file has no page %d", page + 1));
  const TPageSize pageSize = RequireDecodableSize(tiff.get(), size, limit);
  const int orientation = OrientationOf(tiff.get());
  TBitmap pixels(static_cast<int>(pageSize.Width), static_cast<int>(pageSize.Height), pf24bit, limit);
  const std::vector<uint8_t> profile = ProfileOf(tiff.get());
  // libtiff's RGBA interface makes colours of inks its own way: inks with a profile are read as
  // samples and converted through it. Plain 8-bit samples are read as samples too, straight into
  // the bitmap, without the RGBA interface's raster of the whole page.
  const TInkConverter inks = InkConverterOf(tiff.get(), profile);
  const TPageReaders readers = RequireReaders(tiff.get());
  if (readers.Samples && (inks || !readers.Rgba || HasPlainSamples(tiff.get())))
    ReadSamples(tiff.get(), file.Error, inks, pixels);
  else
    ReadRgba(tiff.get(), file, orientation, pixels);
  if (!inks) ConvertToSrgb(pixels, profile);
  pixels.SetOrientation(orientation);
  bitmap.Assign(pixels);
}

TImageFacts ReadFactsWithLibTiff(TStream& stream) {
  TClientFile file;
  file.Stream = &stream;
  file.Start = stream.Position();
  file.Size = static_cast<uint64_t>(std::max<int64_t>(stream.Size() - file.Start, 0));
  const TTiffHandle tiff = Open(file, DefaultReadContext().PixelBufferLimit);
  const TPageSize size = RequireDecodableSize(tiff.get(), file.Size, DefaultReadContext().PixelBufferLimit);
  RequireReaders(tiff.get());
  const auto samples = TiffField<uint16_t>(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
  return {.Width = static_cast<int>(size.Width),
          .Height = static_cast<int>(size.Height),
          .BitsPerPixel = TiffField<uint16_t>(tiff.get(), TIFFTAG_BITSPERSAMPLE, 1) * samples,
          // libtiff counts none in some files whose first directory it has just read.
          .Frames = std::max(1, static_cast<int>(Tiff().TIFFNumberOfDirectories(tiff.get()))),
          .Orientation = OrientationOf(tiff.get()),
          .Profile = !ProfileOf(tiff.get()).empty()};
}

}  // namespace kolbrix::formats
