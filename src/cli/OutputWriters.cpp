#include "cli/OutputWriters.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "formats/core/Bitmap.h"
#include "formats/gif/GifCodec.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/pcx/PcxWriter.h"
#include "formats/png/PngCodec.h"
#include "formats/targa/TargaCodec.h"
#include "formats/tiff/TiffWriter.h"

namespace kolbrix::cli {

namespace {

using formats::TBitmap;

void WriteBitmap(const TBitmap& image, const std::string& fileName, const TConvertOptions&) {
  image.SaveToFile(fileName);
}

void WriteTiff(const TBitmap& image, const std::string& fileName, const TConvertOptions&) {
  formats::SaveGraphicAsTiff(fileName, image);
}

void WriteGif(const TBitmap& image, const std::string& fileName, const TConvertOptions& options) {
  formats::TGIFImage gif;
  gif.SetPaletteReduction(static_cast<formats::TPaletteReduction>(options.GifReduction));
  gif.SetDitherKind(static_cast<formats::TDitherKind>(options.GifDither));
  gif.Assign(image);
  gif.SaveToFile(fileName);
}

void WritePng(const TBitmap& image, const std::string& fileName, const TConvertOptions&) {
  formats::TPNGObject png;
  png.Assign(image);
  png.SaveToFile(fileName);
}

void WriteTarga(const TBitmap& image, const std::string& fileName, const TConvertOptions&) {
  formats::TTargaGraphic targa;
  targa.Assign(image);
  targa.SaveToFile(fileName);
}

// As the program's save commands do: a colour JPEG of the chosen quality.
void WriteJpeg(const TBitmap& image, const std::string& fileName, const TConvertOptions& options) {
  formats::TJPEGImage jpeg;
  jpeg.Assign(image);
  jpeg.SetCompressionQuality(options.JpegQuality);
  jpeg.SetGrayscale(false);
  jpeg.SaveToFile(fileName);
}

void WritePcx(const TBitmap& image, const std::string& fileName, const TConvertOptions&) {
  formats::TPCXImage pcx;
  pcx.Assign(image);
  pcx.SaveToFile(fileName);
}

// One row per extension the converter writes.
const TOutputWriter kOutputWriters[] = {
    {"bmp", WriteBitmap},
    {"dib", WriteBitmap},
    {"gif", WriteGif},
    {"jpg", WriteJpeg},
    {"jpeg", WriteJpeg},
    {"pcx", WritePcx},
    {"png", WritePng},
    {"tga", WriteTarga},
    {"tif", WriteTiff},
    {"tiff", WriteTiff},
};

}  // namespace

// Targa has no 1- or 4-bit pictures: the converter answers the question OK and says so.
void SetUpWriters() {
  formats::SetTargaConvertQuestion([](const std::string& question) {
    std::fprintf(stderr, "kolbrix-convert: %s OK\n", question.c_str());
    return true;
  });
}

const TOutputWriter* FindOutputWriter(const std::string& fileName) {
  std::string extension = std::filesystem::path(fileName).extension().string();
  if (extension.empty()) return nullptr;
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const TOutputWriter& writer : kOutputWriters)
    if (extension == writer.Extension) return &writer;
  return nullptr;
}

std::string WritableExtensions() {
  std::string list;
  for (const TOutputWriter& writer : kOutputWriters) list += (list.empty() ? "" : ", ") + std::string(writer.Extension);
  return list;
}

}  // namespace kolbrix::cli
