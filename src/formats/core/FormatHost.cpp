/*
 * Builds the process's one TFormatHost, with its defaults, on first call.
 */
#include "formats/core/FormatHost.h"

namespace kolbrix::formats {

TFormatHost& FormatHost() {
  static TFormatHost host;
  return host;
}

}  // namespace kolbrix::formats
