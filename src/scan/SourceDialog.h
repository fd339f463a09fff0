#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scan/SaneLibrary.h"

namespace kolbrix::scan {

// A setting of a device the source dialog offers, by the device's own name for it
// ("resolution", "mode"); Choices.Current is what the dialog shows selected.
struct TSourceSetting {
  std::string Option;
  TSaneChoices Choices;
};
using TSourceSettings = std::vector<TSourceSetting>;

// The source-selection dialog, modal over the main window: the devices by vendor, model and
// name, and for the highlighted one the settings settingsOf reports, its current values
// selected. Returns the index of the chosen device, with chosen holding its settings as the
// user left them; -1 when the user cancels.
int SelectSource(const std::vector<TSaneDeviceInfo>& devices,
                 const std::function<TSourceSettings(int index)>& settingsOf, TSourceSettings& chosen);

}  // namespace kolbrix::scan
