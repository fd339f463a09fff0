#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

// How the program's save commands write: JPEG quality, the GIF colour reduction and dithering
// (octree with the system colours, Floyd-Steinberg), and the PNG deflate level (0 to 9).
struct TWriteOptions {
  int JpegQuality = 80;
  int GifReduction = 8;
  int GifDither = 1;
  int PngDeflateLevel = 7;
};

// Writes a graphic into a file of one format.
using TFormatWriter = void (*)(const TGraphic& image, const std::string& fileName, const TWriteOptions& options);

struct TFormatExtension {
  std::string_view Extension = {};    // lower case, without the dot
  std::string_view Description = {};  // as the extension registry lists it
  bool Written = false;               // a file with this extension is written in the format
  // Registered in the first round, with the formats' own classes, before the extensions the
  // bitmap readers take.
  bool FirstRound = false;
};

// What one file format is: the extensions its files carry, the class that opens them and,
// when the program writes the format, how.
struct TFormatDescriptor {
  std::string_view Name = {};
  // The first extension is the one a file saved in the format gets.
  std::span<const TFormatExtension> Extensions = {};
  const TGraphicClass& (*GraphicClass)() = nullptr;
  // None for a format that is only read.
  TFormatWriter Write = nullptr;
  // The class that writes, where it is not the one that opens; the registry lists it under the
  // first extension with its own description.
  const TGraphicClass& (*WriterClass)() = nullptr;
  std::string_view WriterDescription = {};
  // How the program's file dialogs name the format; empty for a format they do not offer.
  std::string_view DialogCaption = {};

  bool CanWrite() const { return Write != nullptr; }
  std::string_view MainExtension() const { return Extensions.front().Extension; }
  // The entry of an extension (any case, without the dot), or none.
  const TFormatExtension* FindExtension(std::string_view extension) const;
  bool Writes(std::string_view extension) const;
};

}  // namespace kolbrix::formats
