#include "formats/core/ContentSignatures.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace kolbrix::formats {

namespace {

using namespace std::literals;

struct TSignature {
  size_t Offset;
  std::string_view Bytes;
  const char* Extension;
};

// The formats' leading bytes. WebP's RIFF header holds its name at byte 8; the ISO media files
// (AVIF, HEIF) their brand after "ftyp" at byte 8.
constexpr TSignature kSignatures[] = {
    {0, "\x89PNG\r\n\x1a\n"sv, "png"},
    {0, "\xff\xd8\xff"sv, "jpg"},
    {0, "GIF8"sv, "gif"},
    {0, "II*\0"sv, "tif"},
    {0, "MM\0*"sv, "tif"},
    {0, "II+\0"sv, "tif"},
    {0, "MM\0+"sv, "tif"},
    {8, "WEBP"sv, "webp"},
    {4, "ftypavif"sv, "avif"},
    {4, "ftypavis"sv, "avif"},
    {4, "ftypheic"sv, "heic"},
    {4, "ftypheix"sv, "heic"},
    {4, "ftypheim"sv, "heic"},
    {4, "ftypheis"sv, "heic"},
    {4, "ftyphevc"sv, "heic"},
    {4, "ftypmif1"sv, "heic"},
    {4, "ftypmsf1"sv, "heic"},
    {0, "\xff\x0a"sv, "jxl"},
    {0, "\0\0\0\x0cJXL \r\n\x87\n"sv, "jxl"},
    {0, "8BPS"sv, "psd"},
    {0, "BM"sv, "bmp"},
    {0, "\0\0\1\0"sv, "ico"},
    {0, "\x01\xda"sv, "sgi"},
    {0, "P6"sv, "ppm"},
    {0, "P5"sv, "pgm"},
    {0, "P4"sv, "pbm"},
    {0, "P3"sv, "ppm"},
    {0, "P2"sv, "pgm"},
    {0, "P1"sv, "pbm"},
};

// The most leading bytes any signature needs: the whole of a PCX header.
constexpr size_t kHeadSize = 128;

bool Starts(std::span<const uint8_t> bytes, const TSignature& signature) {
  return bytes.size() >= signature.Offset + signature.Bytes.size() &&
         std::memcmp(bytes.data() + signature.Offset, signature.Bytes.data(), signature.Bytes.size()) == 0;
}

// ZSoft's PCX: the maker byte, a version of 0 to 5 and run-length encoding.
bool IsPcx(std::span<const uint8_t> bytes) {
  return bytes.size() >= kHeadSize && bytes[0] == 0x0a && bytes[1] <= 5 && bytes[2] == 1;
}

}  // namespace

std::string ExtensionOfContent(std::span<const uint8_t> bytes) {
  for (const TSignature& signature : kSignatures)
    if (Starts(bytes, signature)) return signature.Extension;
  return IsPcx(bytes) ? "pcx" : "";
}

std::string ExtensionOfFileContent(const std::string& fileName) {
  // A pipe or a device could keep the read waiting, or never end: only files have a content.
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return "";
  std::ifstream file(fileName, std::ios::binary);
  uint8_t head[kHeadSize];
  file.read(reinterpret_cast<char*>(head), sizeof head);
  return ExtensionOfContent(std::span<const uint8_t>(head, static_cast<size_t>(file.gcount())));
}

}  // namespace kolbrix::formats
