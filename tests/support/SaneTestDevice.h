#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TestSupport.h"

namespace kolbrix::test {

// Makes SANE see its test device alone: a configuration folder whose dll.conf names the test
// backend, given to SANE through SANE_CONFIG_DIR before it starts. The backend's library is
// kept loaded for the whole run, so that what it never frees is reported under its name (the
// leak suppressions name it) rather than as an unloaded module. Returns the folder.
inline const std::string& SaneTestDeviceConfig() {
  static const std::string dir = [] {
    const std::string path = TempPath("sane");
    Run("mkdir -p '" + path + "'");
    std::ofstream(path + "/dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", path.c_str(), 1);
    if (void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE)) {
      char origin[4096] = {};
      if (dlinfo(sane, RTLD_DI_ORIGIN, origin) == 0)
        dlopen((std::string(origin) + "/sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    return path;
  }();
  return dir;
}

}  // namespace kolbrix::test
