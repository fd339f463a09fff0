/*
 * Runs a scan from loading the SANE library to handing over the pictures. LoadLibrary must succeed
 * before LoadSourceManager, and that before SelectSource, which rebuilds sources_ and remembers
 * the chosen settings. Acquire then applies those settings to the open device and fetches pictures
 * until a transfer yields none or the handler cancels.
 */
#include "scan/Twain.h"

#include "formats/core/Exceptions.h"
#include "scan/ProgressDialog.h"
#include "scan/ScanPicture.h"
#include "scan/ScanTransfer.h"

namespace kolbrix::scan {

using scan::TSaneDevice;
using scan::TSourceSettings;

namespace {

// The settings the selection dialog offers, as the device names them.
const char* const kOfferedOptions[] = {"resolution", "mode"};
const char* const kScanningLabel = "Numérisation en cours...";

}  // namespace

bool TTwainSource::Load() {
  // A failed attempt leaves device_ null, so a later call tries again.
  if (!device_) device_ = library_.Open(info_.Name);
  return device_ != nullptr;
}

bool TTwain::LoadLibrary() {
  if (!library_) library_ = scan::TSaneLibrary::Load(libraryFileName_);
  return library_ != nullptr;
}

bool TTwain::LoadSourceManager() { return library_ && library_->Initialise(); }

// Opens the device as a side effect; SelectSource closes the unchosen ones afterwards. A device
// that does not open gives an empty list, and an option it does not report is left out.
TSourceSettings TTwain::SettingsOf(int index) {
  TSourceSettings settings;
  TTwainSource& source = Source(index);
  if (!source.Load()) return settings;
  for (const char* option : kOfferedOptions)
    if (auto choices = source.Device()->OptionChoices(option)) settings.push_back({option, std::move(*choices)});
  return settings;
}

int TTwain::SelectSource() {
  if (!SourceManagerLoaded()) return -1;
  // A source already open stays open, under the same index when the device is still there.
  std::vector<std::unique_ptr<TTwainSource>> sources;
  for (scan::TSaneDeviceInfo& info : library_->Devices()) {
    std::unique_ptr<TTwainSource> known;
    // Taking a source over leaves a null entry behind, hence the null test: a second device of the
    // same name gets a new source.
    for (auto& source : sources_)
      if (source && source->Info().Name == info.Name) known = std::move(source);
    sources.push_back(known ? std::move(known) : std::make_unique<TTwainSource>(*library_, std::move(info)));
  }
  // Sources not taken over are destroyed here, and their devices with them.
  sources_ = std::move(sources);

  std::vector<scan::TSaneDeviceInfo> devices;
  for (const auto& source : sources_) devices.push_back(source->Info());
  TSourceSettings chosen;
  // The dialog calls SettingsOf by index, so sources_ must already match the device list. A cancel
  // returns -1, which equals no index, so the loop below closes all sources.
  const int index = scan::SelectSource(
      devices, [this](int i) { return SettingsOf(i); }, chosen);
  // Only the chosen source stays open.
  for (int i = 0; i < SourceCount(); ++i)
    if (i != index) Source(i).Unload();
  if (index >= 0) chosenSettings_ = std::move(chosen);
  return index;
}

// Sets just the values that differ from the device's, then forgets them, so they apply to one
// Acquire run and not to later ones.
void TTwain::ApplyChosenSettings(TSaneDevice& device) {
  for (const scan::TSourceSetting& setting : chosenSettings_)
    if (device.Option(setting.Option) != setting.Choices.Current)
      device.SetOption(setting.Option, setting.Choices.Current);
  chosenSettings_.clear();
}

std::unique_ptr<formats::TBitmap> TTwain::NextPicture(TSaneDevice& device) {
  TScanPicture picture;
  // The transfer writes to result and picture by reference, so RunWithProgress must not return
  // before the transfer has ended.
  TTransferResult result = TTransferResult::Failed;
  scan::RunWithProgress(kScanningLabel,
                        [&](scan::TProgress& progress) { result = TransferPicture(device, picture, progress); });
  // An empty feeder, a failure and a cancel all become null, which ends the loop in Acquire.
  if (result != TTransferResult::Picture) return nullptr;
  try {
    return picture.Finish();
  } catch (const formats::Exception&) {
    return nullptr;  // an empty picture is dropped like a failed transfer
  }
}

void TTwain::Acquire(int index) {
  TTwainSource& source = Source(index);
  TSaneDevice* device = source.Device();
  if (!device) return;
  ApplyChosenSettings(*device);
  bool cancel = false;
  while (!cancel) {
    // The picture lives for one pass of the loop; a handler that wants to keep it must copy it.
    const std::unique_ptr<formats::TBitmap> picture = NextPicture(*device);
    if (!picture) break;
    if (OnTwainAcquire) OnTwainAcquire(*this, index, *picture, cancel);
  }
  // Ends the run: pictures still waiting in a document feeder are dropped.
  device->Cancel();
}

}  // namespace kolbrix::scan
