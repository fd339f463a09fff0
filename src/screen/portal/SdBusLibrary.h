#pragma once

#include <systemd/sd-bus.h>

#include "formats/core/LoadableModule.h"

// The functions of libsystemd's D-Bus client that the portal backend calls.
#define KOLBRIX_LIBSYSTEMD_FUNCTIONS(X) \
  X(sd_bus_open_user)                   \
  X(sd_bus_flush_close_unref)           \
  X(sd_bus_get_unique_name)             \
  X(sd_bus_get_property_trivial)        \
  X(sd_bus_match_signal)                \
  X(sd_bus_slot_unref)                  \
  X(sd_bus_message_new_method_call)     \
  X(sd_bus_message_append)              \
  X(sd_bus_call)                        \
  X(sd_bus_message_read)                \
  X(sd_bus_message_enter_container)     \
  X(sd_bus_message_exit_container)      \
  X(sd_bus_message_skip)                \
  X(sd_bus_message_unref)               \
  X(sd_bus_process)                     \
  X(sd_bus_wait)                        \
  X(sd_bus_error_free)                  \
  X(sd_bus_error_has_names_sentinel)

namespace kolbrix::screen::portal {

// Each function named and typed as the library declares it.
struct TSdBusLibrary {
  KOLBRIX_LIBSYSTEMD_FUNCTIONS(KOLBRIX_FUNCTION_MEMBER)
};

// libsystemd, loaded the first time the desktop portal is asked, not by every capture; raises
// formats::Exception naming the library when it cannot be loaded.
const TSdBusLibrary& SdBus();

}  // namespace kolbrix::screen::portal
