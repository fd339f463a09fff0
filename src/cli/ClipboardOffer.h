#pragma once

#include <string>

namespace kolbrix::cli {

// Puts a PNG file on the desktop's clipboard and returns at once: on X11 a child process owns
// the CLIPBOARD selection and serves it, as xclip does, until another program takes it.
// Returns what kept it from the clipboard, or nothing.
std::string OfferOnClipboard(const std::string& pngFile);

}  // namespace kolbrix::cli
