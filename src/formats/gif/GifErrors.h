/*
 * Holds the message texts of the GIF code and the exception type that carries them. A text is
 * either thrown in a GIFException or handed to a warning call, after which work goes on. Since
 * GIFException derives publicly from EInvalidGraphic, a handler for that base catches GIF errors
 * too.
 */
#pragma once

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

// The messages of the GIF classes, errors and warnings alike.
inline constexpr const char* sGIFUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* sGIFColorTableOverflow = "Color table overflow";
// Thrown when a colour is set or deleted at a bad index; reading a colour or setting the
// transparent index only warns and falls back to entry 0.
inline constexpr const char* sGIFInvalidColorIndex = "Invalid color index";
inline constexpr const char* sGIFColorTableEmpty = "Color table is empty";
inline constexpr const char* sGIFImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* sGIFImageHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* sGIFExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* sGIFInvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* sGIFImageIsEmpty = "Image is empty";
inline constexpr const char* sGIFUnsupportedObject = "Object type not supported for operation";
inline constexpr const char* sGIFNoColorTable = "No global or local color table defined";
inline constexpr const char* sGIFClipboardFailed = "Failed to store GIF on clipboard";
// Shares its text with the core message, so a change there shows here as well.
inline constexpr const char* sGIFUnsupportedClipboardFormat = kUnsupportedClipboardFormat;
inline constexpr const char* sGIFInvalidSignature = "Invalid GIF signature";
inline constexpr const char* sGIFUnknownExtension = "Unknown extension type";
inline constexpr const char* sGIFBadAppExtensionSize = "Unsupported Application Extension block size";
inline constexpr const char* sGIFInvalidData = "Invalid GIF data";
inline constexpr const char* sGIFCircularTable = "Circular decoder table entry";
// Thrown when a read comes up short, but only a warning for a graphic control block of fewer than
// 4 bytes.
inline constexpr const char* sGIFPrematureEnd = "Premature end of data";
inline constexpr const char* sGIFUnknownBlock = "Unknown GIF block type";
inline constexpr const char* sGIFInvalidTrailer = "Invalid Image trailer";
inline constexpr const char* sGIFBitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* sGIFInvalidIntroducer = "Invalid extension introducer";
inline constexpr const char* sGIFColorNotInColorTable = "Color not in color table";
inline constexpr const char* sGIFInvalidDimensions = "Invalid image dimensions";

// Every error of the GIF classes.
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

}  // namespace kolbrix::formats
