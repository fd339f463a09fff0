/*
 * Fills a table of libsystemd's D-Bus functions from the loaded module and hands out one table
 * through LoadedOnce.
 */
#include "screen/portal/SdBusLibrary.h"

namespace kolbrix::screen::portal {

namespace {

TSdBusLibrary BindSdBus() {
  TSdBusLibrary table;
  const formats::TLoadableModule module("D-Bus", KOLBRIX_LIBSYSTEMD);
  KOLBRIX_LIBSYSTEMD_FUNCTIONS(KOLBRIX_BIND_FUNCTION)
  return table;
}

}  // namespace

const TSdBusLibrary& SdBus() { return formats::LoadedOnce<TSdBusLibrary, BindSdBus>(); }

}  // namespace kolbrix::screen::portal
