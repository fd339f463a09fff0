#include "screen/portal/SdBusLibrary.h"

#include "formats/core/LoadableModule.h"

namespace kolbrix::screen::portal {

namespace {

TSdBusLibrary BindSdBus() {
  const formats::TLoadableModule module("D-Bus", KOLBRIX_LIBSYSTEMD);
  TSdBusLibrary bus;
  KOLBRIX_BIND(module, bus, sd_bus_open_user);
  KOLBRIX_BIND(module, bus, sd_bus_flush_close_unref);
  KOLBRIX_BIND(module, bus, sd_bus_get_unique_name);
  KOLBRIX_BIND(module, bus, sd_bus_get_property_trivial);
  KOLBRIX_BIND(module, bus, sd_bus_match_signal);
  KOLBRIX_BIND(module, bus, sd_bus_slot_unref);
  KOLBRIX_BIND(module, bus, sd_bus_message_new_method_call);
  KOLBRIX_BIND(module, bus, sd_bus_message_append);
  KOLBRIX_BIND(module, bus, sd_bus_call);
  KOLBRIX_BIND(module, bus, sd_bus_message_read);
  KOLBRIX_BIND(module, bus, sd_bus_message_enter_container);
  KOLBRIX_BIND(module, bus, sd_bus_message_exit_container);
  KOLBRIX_BIND(module, bus, sd_bus_message_skip);
  KOLBRIX_BIND(module, bus, sd_bus_message_unref);
  KOLBRIX_BIND(module, bus, sd_bus_process);
  KOLBRIX_BIND(module, bus, sd_bus_wait);
  KOLBRIX_BIND(module, bus, sd_bus_error_free);
  KOLBRIX_BIND(module, bus, sd_bus_error_has_names_sentinel);
  return bus;
}

}  // namespace

const TSdBusLibrary& SdBus() { return formats::LoadedOnce<TSdBusLibrary, BindSdBus>(); }

}  // namespace kolbrix::screen::portal
