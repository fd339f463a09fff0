#pragma once

#include <optional>
#include <string>

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

class TStream;

// What a file holds, as its header says, without its pixels.
struct TImageFacts {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;  // as stored in the file, every channel and the alpha together
  int Frames = 1;        // frames or pages
  // What the readers that look for them found; nothing where the header is not read that far.
  std::optional<int> Orientation{};  // EXIF, 1 (as stored) to 8
  std::optional<bool> Profile{};     // an embedded ICC profile
};

// Reads a file's facts from its header; raises EInvalidGraphic when the header is not one of the
// format or gives a size no picture can have.
using TFactsReader = TImageFacts (*)(TStream& stream);

// Raises EInvalidGraphic unless width and height make a picture.
void CheckFactsSize(int64_t width, int64_t height);

// The bits of one pixel of a bitmap in a pixel format; 0 where the format does not say.
int BitsOfPixelFormat(TPixelFormat format);

// "PNG 640x480, 24 bits per pixel", with ", 3 frames" when there are several, and the orientation
// and the colour profile when the file has them.
std::string DescribeImage(std::string_view formatName, const TImageFacts& facts);

}  // namespace kolbrix::formats
