/*
 * Reads the wallpaper setting through GSettings and turns its URI into a path, releasing the GLib
 * objects and strings it obtained along the way.
 */
#include "platform/DesktopSettings.h"

#include <gio/gio.h>

namespace kolbrix::platform {

namespace {

const char* const kBackgroundSchema = "org.gnome.desktop.background";
const char* const kPictureKey = "picture-uri";

}  // namespace

std::string WallpaperSetting() {
  // Looked up first: asking GSettings for a schema it does not know ends the program.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kBackgroundSchema, TRUE) : nullptr;
  if (!schema) return {};
  std::string wallpaper;
  if (g_settings_schema_has_key(schema, kPictureKey)) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    gchar* uri = g_settings_get_string(settings, kPictureKey);
    gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
    wallpaper = path ? path : uri;
    g_free(path);
    g_free(uri);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return wallpaper;
}

}  // namespace kolbrix::platform
