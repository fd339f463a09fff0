/*
 * Builds test bitmaps from a colour function, turns GIF objects into bytes, files or RGB pictures,
 * and has PIL and giflib decode files for comparison. The decoders run as shell commands that
 * write their result beside the input, from where it is read back; a failing command throws. Paths
 * are put in single quotes inside those commands, so they must not contain quotes themselves.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "formats/core/Streams.h"
#include "formats/gif/GifCodec.h"
#include "support/TestSupport.h"

namespace kolbrix::test {

// The function is called once per pixel, row by row from the top, with x before y.
inline std::unique_ptr<formats::TBitmap> MakeBitmap24(int width, int height,
                                                      const std::function<formats::TColor(int, int)>& color) {
  auto bitmap = std::make_unique<formats::TBitmap>(width, height, formats::pf24bit);
  for (int y = 0; y < height; ++y) {
    // The row pointer is fetched anew for each row, so padding at the end of rows does no harm.
    // Bytes within a pixel run blue, green, red.
    uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const formats::TColor c = color(x, y);
      row[3 * x] = formats::GetBValue(c);
      row[3 * x + 1] = formats::GetGValue(c);
      row[3 * x + 2] = formats::GetRValue(c);
    }
  }
  return bitmap;
}

// Something like a screen: flat panels, a gradient, a photo-like corner and thin lines.
inline std::unique_ptr<formats::TBitmap> ScreenLikeBitmap(int width, int height) {
  // The order of the tests decides where areas overlap: the top band covers the white lines, and
  // the lines cover the panels. The colour depends on position and size alone, so equal sizes give
  // equal pictures.
  return MakeBitmap24(width, height, [width, height](int x, int y) -> formats::TColor {
    if (y < height / 8) return formats::RGB(0, 84, 166);
    if (x % 97 == 0 || y % 61 == 0) return formats::RGB(255, 255, 255);
    if (x < width / 3) return formats::RGB(240, 240, 240);
    // At 211 x 97 this corner starts at x = 141, y = 49. The casts wrap at 256, which gives abrupt
    // colour changes that are hard to reduce to a palette.
    if (x > 2 * width / 3 && y > height / 2)
      return formats::RGB(static_cast<uint8_t>(x * 7 ^ y * 3), static_cast<uint8_t>(x * y / 13),
                          static_cast<uint8_t>(128 + (x - y) % 100));
    // x stays below width, so the scaled value stays below 255 and does not wrap.
    return formats::RGB(static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height), 96);
  });
}

inline std::vector<uint8_t> GifBytes(const formats::TGIFImage& gif) {
  formats::TMemoryStream stream;
  gif.SaveToStream(stream);
  return stream.Bytes();
}

inline std::string SaveGif(const formats::TGIFImage& gif, const std::string& name) {
  const std::string path = TempPath(name);
  // Goes through GifBytes, so the file holds the same bytes that a test sees in memory.
  WriteFile(path, GifBytes(gif));
  return path;
}

// The frame's indices through its active colour table.
inline TRgbImage FrameRgb(const formats::TGIFSubImage& frame) {
  TRgbImage image{frame.Width(), frame.Height(), {}};
  // Data holds one index per pixel in display order, also for an interlaced frame. at() throws on
  // an index outside the table instead of giving a wrong colour.
  for (uint8_t index : frame.Data()) {
    const formats::TGIFColor c = frame.ActiveColorMap().Entries().at(index);
    image.Rgb.insert(image.Rgb.end(), {c.Red, c.Green, c.Blue});
  }
  return image;
}

// PIL's palette indices of the first image, and its palette as bytes (none for greys).
struct TPilIndexed {
  std::vector<uint8_t> Indices;
  std::vector<uint8_t> Palette;
};

// The image is not converted, so tobytes yields the palette indices themselves. getpalette gives
// None for an image without a palette, which becomes an empty file.
inline TPilIndexed DecodeIndicesWithPil(const std::string& fileName) {
  const std::string indices = fileName + ".pil-indices", palette = fileName + ".pil-palette";
  const std::string script = "from PIL import Image; im = Image.open('" + fileName + "'); open('" + indices +
                             "', 'wb').write(im.tobytes()); open('" + palette +
                             "', 'wb').write(bytes(im.getpalette() or []))";
  if (Run("/usr/bin/python3 -c \"" + script + "\"") != 0) throw std::runtime_error("PIL cannot read " + fileName);
  return {ReadFile(indices), ReadFile(palette)};
}

// PIL stands at the first image after opening, so later frames of an animation play no part.
// Converting to RGB applies the palette.
inline TRgbImage DecodeFirstImageWithPil(const std::string& fileName) {
  const std::string out = fileName + ".pil.ppm";
  if (Run("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + fileName + "').convert('RGB').save('" + out +
          "')\"") != 0)
    throw std::runtime_error("PIL cannot read " + fileName);
  return ReadPnm(out);
}

// giflib's picture of a file: the logical screen with its images drawn.
inline TRgbImage DecodeWithGiflib(const std::string& fileName, int width, int height) {
  // The output is bare RGB without a header, so the caller must know the screen's width and
  // height; they are not checked against the file here.
  const std::string out = fileName + ".giflib";
  if (Run("gif2rgb -1 -o '" + out + "' '" + fileName + "' 2>/dev/null") != 0)
    throw std::runtime_error("giflib cannot read " + fileName);
  return {width, height, ReadFile(out)};
}

}  // namespace kolbrix::test
