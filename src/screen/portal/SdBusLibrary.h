#pragma once

#include <systemd/sd-bus.h>

namespace kolbrix::screen::portal {

// The functions of libsystemd's D-Bus client that the portal backend calls, each named and typed as
// the library declares it.
struct TSdBusLibrary {
  decltype(&::sd_bus_open_user) sd_bus_open_user;
  decltype(&::sd_bus_flush_close_unref) sd_bus_flush_close_unref;
  decltype(&::sd_bus_get_unique_name) sd_bus_get_unique_name;
  decltype(&::sd_bus_get_property_trivial) sd_bus_get_property_trivial;
  decltype(&::sd_bus_match_signal) sd_bus_match_signal;
  decltype(&::sd_bus_slot_unref) sd_bus_slot_unref;
  decltype(&::sd_bus_message_new_method_call) sd_bus_message_new_method_call;
  decltype(&::sd_bus_message_append) sd_bus_message_append;
  decltype(&::sd_bus_call) sd_bus_call;
  decltype(&::sd_bus_message_read) sd_bus_message_read;
  decltype(&::sd_bus_message_enter_container) sd_bus_message_enter_container;
  decltype(&::sd_bus_message_exit_container) sd_bus_message_exit_container;
  decltype(&::sd_bus_message_skip) sd_bus_message_skip;
  decltype(&::sd_bus_message_unref) sd_bus_message_unref;
  decltype(&::sd_bus_process) sd_bus_process;
  decltype(&::sd_bus_wait) sd_bus_wait;
  decltype(&::sd_bus_error_free) sd_bus_error_free;
  decltype(&::sd_bus_error_has_names_sentinel) sd_bus_error_has_names_sentinel;
};

// libsystemd, loaded the first time the desktop portal is asked, not by every capture; raises
// formats::Exception naming the library when it cannot be loaded.
const TSdBusLibrary& SdBus();

}  // namespace kolbrix::screen::portal
