#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/core/Bitmap.h"
#include "scan/SaneLibrary.h"
#include "scan/SourceDialog.h"

// Acquisition from scanners and cameras: the program's acquisition component over SANE, with
// its library, its source manager, its sources and the event that hands over each picture.
namespace kolbrix::scan {

class TTwain;

// One device the source manager reported. Open ("loaded") from the first time it is needed
// until the component ends.
class TTwainSource {
 public:
  TTwainSource(const scan::TSaneLibrary& library, scan::TSaneDeviceInfo info)
      : library_(library), info_(std::move(info)) {}

  const scan::TSaneDeviceInfo& Info() const { return info_; }
  bool Loaded() const { return device_ != nullptr; }
  // Opens the device; opening an open device does nothing. False when it cannot be opened.
  bool Load();
  // Closes the device.
  void Unload() { device_.reset(); }
  // The open device and its settings; none while not loaded.
  scan::TSaneDevice* Device() const { return device_.get(); }

 private:
  const scan::TSaneLibrary& library_;
  scan::TSaneDeviceInfo info_;
  std::unique_ptr<scan::TSaneDevice> device_;
};

// The acquire event: the picture of one transfer, from the source of that index. Setting
// cancel drops the transfers still pending.
using TTwainAcquireEvent = std::function<void(TTwain& sender, int index, const formats::TBitmap& image, bool& cancel)>;

class TTwain {
 public:
  TTwain() = default;
  TTwain(const TTwain&) = delete;
  TTwain& operator=(const TTwain&) = delete;

  // The file of the scanner library, looked for where the system looks for libraries; a change
  // applies while the library is not loaded yet.
  const std::string& LibraryFileName() const { return libraryFileName_; }
  void SetLibraryFileName(std::string fileName) { libraryFileName_ = std::move(fileName); }
  // Loads the scanner library; true when it is (or already was) loaded.
  bool LoadLibrary();
  bool LibraryLoaded() const { return library_ != nullptr; }
  // Starts the source manager of the loaded library; true when it runs.
  bool LoadSourceManager();
  bool SourceManagerLoaded() const { return library_ && library_->Initialised(); }

  // The source-selection dialog over the devices the source manager finds. Returns the index
  // of the chosen source, whose settings chosen in the dialog then apply to its next scan, or
  // -1 when the user cancels or no source manager runs.
  int SelectSource();
  int SourceCount() const { return static_cast<int>(sources_.size()); }
  TTwainSource& Source(int index) { return *sources_.at(static_cast<std::size_t>(index)); }

  // Scans with the loaded source of that index: reads each picture without blocking the
  // window, under a progress dialog the user can cancel, and hands it to OnTwainAcquire until
  // the handler cancels or the source has no more. Failures end the run without a word.
  void Acquire(int index);

  TTwainAcquireEvent OnTwainAcquire;

 private:
  scan::TSourceSettings SettingsOf(int index);
  void ApplyChosenSettings(scan::TSaneDevice& device);
  // The next picture of the device; none when the run ends.
  std::unique_ptr<formats::TBitmap> NextPicture(scan::TSaneDevice& device);

  std::string libraryFileName_ = "libsane.so.1";
  std::unique_ptr<scan::TSaneLibrary> library_;
  // Declared after the library: the sources close their devices before it ends.
  std::vector<std::unique_ptr<TTwainSource>> sources_;
  scan::TSourceSettings chosenSettings_;
};

}  // namespace kolbrix::scan
