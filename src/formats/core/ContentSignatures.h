#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kolbrix::formats {

// The extension of the format whose signature starts bytes (png, jpg, gif, tif, webp, avif, heic,
// jxl, psd, bmp, ico, sgi, pcx, the portable maps), or nothing: what a file's content says it is,
// whatever its name says.
std::string ExtensionOfContent(std::span<const uint8_t> bytes);

// The same for the first bytes of a file; nothing when it cannot be read or is no regular file.
std::string ExtensionOfFileContent(const std::string& fileName);

}  // namespace kolbrix::formats
