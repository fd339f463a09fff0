/*
 * Builds the exceptions that report a PNG image which cannot be read or an operation on one that
 * cannot be done. Except for the zlib error, each constructor takes no argument and hands a fixed
 * English sentence to the Exception base, so a catcher learns the cause from the type and the user
 * from the text. The zlib error composes its text from a return code through CodeText.
 */
#include "formats/png/PngErrors.h"

namespace kolbrix::formats {

// ReadPngFacts throws this for a wrong signature and also when fewer than 29 bytes can be read,
// the signature and the whole IHDR chunk up to its CRC.
EPNGInvalidFileHeader::EPNGInvalidFileHeader()
    : Exception(
          "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an "
          "invalid header. This file may be corruped, try obtaining it again.") {}
// ReadChunkFacts throws this when a chunk's data and 4-byte CRC would pass the end of the stream:
// with 12 bytes left, a length of 8 is accepted and 9 is refused.
EPngUnexpectedEnd::EPngUnexpectedEnd()
    : Exception(
          "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end "
          "of the file.") {}
EPNGIHDRNotFirst::EPNGIHDRNotFirst()
    : Exception(
          "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk "
          "is not the first)") {}
EPNGUnknownCriticalChunk::EPNGUnknownCriticalChunk()
    : Exception(
          "This \"Portable Network Graphics\" image contains an unknown critical part which could not be "
          "decoded.") {}
EPngInvalidCRC::EPngInvalidCRC()
    : Exception(
          "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data "
          "(crc error)") {}
EPngInvalidIHDR::EPngInvalidIHDR()
    : Exception(
          "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data "
          "(ihdr) might be corrupted") {}
// The limit is spelled out in the text, so the sentence has to change along with it.
EPNGSizeExceeds::EPNGSizeExceeds()
    : Exception(
          "This \"Portable Network Graphics\" image is not supported because either it's width or height "
          "exceeds the maximum size, which is 65535 pixels length.") {}
EPNGUnknownCompression::EPNGUnknownCompression()
    : Exception(
          "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which "
          "could not be decoded.") {}
EPNGUnknownInterlace::EPNGUnknownInterlace()
    : Exception(
          "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
          "decoded.") {}
EPNGInvalidPalette::EPNGInvalidPalette()
    : Exception("The \"Portable Network Graphics\" image contains an invalid palette.") {}
EPNGMissingMultipleIDAT::EPNGMissingMultipleIDAT()
    : Exception("This \"Portable Network Graphics\" image is invalid because it has missing image parts.") {}
// ReadChunkFacts throws this on reaching IEND without having met an IDAT chunk.
EPNGNoImageData::EPNGNoImageData() : Exception("This \"Portable Network Graphics\" image contains no data.") {}
EPNGHeaderNotPresent::EPNGHeaderNotPresent()
    : Exception("This operation is not valid because the current image contains no valid header.") {}
EPNGInvalidNewSize::EPNGInvalidNewSize() : Exception("The new size provided for image resizing is invalid.") {}
EPNGOutMemory::EPNGOutMemory()
    : Exception(
          "Some operation could not be performed because the system is out of resources. Close some "
          "windows and try again.") {}
EPNGDecompressionBomb::EPNGDecompressionBomb()
    : Exception(
          "This \"Portable Network Graphics\" image contains compressed data that expand far beyond what "
          "the image needs; it was not loaded.") {}

// CodeText runs while the base is still being initialised, which is sound because it is static and
// touches no member. Code -3 ends the message with "data error (-3)".
EPNGZLIBError::EPNGZLIBError(int zlibCode)
    : Exception("Could not decompress the image because it contains invalid compressed data.\r\n Description: " +
                CodeText(zlibCode)) {}

std::string EPNGZLIBError::CodeText(int zlibCode) {
  switch (zlibCode) {
    case 2: return "need dictionary (2)";
    case 1: return "stream end (1)";
    case -1: return "file error (-1)";
    case -2: return "stream error (-2)";
    case -3: return "data error (-3)";
    case -4: return "insufficient memory (-4)";
    case -5: return "buffer error (-5)";
    case -6: return "incompatible version (-6)";
    // Zero, zlib's success code, has no case of its own and gives "unknown error (0)".
    default: return "unknown error (" + std::to_string(zlibCode) + ")";
  }
}

// A const pointer at namespace scope is local to its source file by default; the extern
// declarations in the included header make these two visible to other files.
const char* const kPngIncompatibleChunks = "The chunks must be compatible to be assigned.";
const char* const kPngNoSuchPaletteEntry = "There is no such palette entry.";

}  // namespace kolbrix::formats
