#pragma once

#include <string>

namespace kolbrix::formats {

// The program's version, as the build states it.
std::string ProgramVersion();
// The versions of the picture libraries the program runs with, one line each:
// "zlib 1.3.1", "libjpeg-turbo 2.1.5 (libjpeg 6.2 interface)", ...
std::string LibraryVersions();

}  // namespace kolbrix::formats
