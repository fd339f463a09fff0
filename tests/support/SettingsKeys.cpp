/*
 * Redirects GSettings to a keyfile under the test's temporary folder, then writes, reads and
 * resets keys through short-lived GSettings objects; the environment must be set before GLib picks
 * its default backend, which it does once.
 */
#include "support/SettingsKeys.h"

#include <cstdlib>
#include <filesystem>

#include <gio/gio.h>

#include "support/TestSupport.h"

namespace kolbrix::test {

void UsePrivateSettings() {
  const std::string folder = TempPath("config");
  std::filesystem::create_directories(folder);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("GSETTINGS_BACKEND", "keyfile", 1);
}

void SetSettingText(const std::string& schema, const std::string& key, const std::string& value) {
  GSettings* settings = g_settings_new(schema.c_str());
  g_settings_set_string(settings, key.c_str(), value.c_str());
  // A GSettings write returns before the backend has stored it; the sync waits until that is done,
  // so a later reader finds the value.
  g_settings_sync();
  g_object_unref(settings);
}

std::string SettingText(const std::string& schema, const std::string& key) {
  GSettings* settings = g_settings_new(schema.c_str());
  gchar* value = g_settings_get_string(settings, key.c_str());
  const std::string text = value;
  g_free(value);
  g_object_unref(settings);
  return text;
}

void ResetSetting(const std::string& schema, const std::string& key) {
  GSettings* settings = g_settings_new(schema.c_str());
  g_settings_reset(settings, key.c_str());
  g_settings_sync();
  g_object_unref(settings);
}

}  // namespace kolbrix::test
