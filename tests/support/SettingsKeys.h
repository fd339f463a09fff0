#pragma once

#include <string>

namespace kolbrix::test {

// Keeps the desktop's settings (GSettings) of this test program in a keyfile of its temporary
// folder, never in the user's own; call before anything reads a setting.
void UsePrivateSettings();
// Writes and reads a text setting there.
void SetSettingText(const std::string& schema, const std::string& key, const std::string& value);
std::string SettingText(const std::string& schema, const std::string& key);
// Gives a setting back its default value, as a fresh desktop has it.
void ResetSetting(const std::string& schema, const std::string& key);

}  // namespace kolbrix::test
