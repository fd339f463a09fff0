#pragma once

#include <stdexcept>
#include <string>

namespace kolbrix::formats {

// Messages that several units raise.
inline constexpr const char* kUnsupportedClipboardFormat = "Format de Presse-papiers non supporté";
inline constexpr const char* kScanLineOutOfRange = "Indice ligne hors limites";
inline constexpr const char* kInvalidPixelFormat = "Format de pixel incorrect";
inline constexpr const char* kImageTooLarge = "Taille d'image trop grande";
inline constexpr const char* kEmptyBitmap = "The bitmap is empty";

// The root of every error the program raises; its message is shown to the user as is.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

class EReadError : public Exception {
 public:
  EReadError() : Exception("Erreur de lecture du flux") {}
  using Exception::Exception;
};

class EWriteError : public Exception {
 public:
  EWriteError() : Exception("Erreur d'écriture du flux") {}
  using Exception::Exception;
};

class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// printf-style formatting of message texts ("Erreur JPEG #%d").
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kolbrix::formats
