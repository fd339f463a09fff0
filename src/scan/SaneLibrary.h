#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The scanner service: the SANE library, loaded when it is first needed so that the program
// runs where SANE is absent, its device list, and the devices it opens.
namespace kolbrix::scan {

struct TSaneDeviceInfo {
  std::string Name;  // what opens the device, for example "test:0"
  std::string Vendor;
  std::string Model;
};

enum class TSaneFrameKind { Gray, Rgb, Red, Green, Blue, Other };

// The layout of the frame a started scan delivers.
struct TSaneFrameFormat {
  TSaneFrameKind Kind = TSaneFrameKind::Gray;
  bool LastFrame = true;
  int BytesPerLine = 0;
  int PixelsPerLine = 0;
  int Lines = 0;  // -1 when the device does not know the height before the end
  int Depth = 0;  // bits per sample: 1, 8 or 16
};

// What a setting of a device may be set to, as texts ("300", "Color", "yes").
struct TSaneChoices {
  std::string Current;
  std::vector<std::string> Values;
};

enum class TSaneStart { Started, NoDocument, Failed };
enum class TSaneRead { Data, EndOfFrame, Failed };

struct TSaneEntryPoints;

// An open device. Closed when destroyed.
class TSaneDevice {
 public:
  TSaneDevice(std::shared_ptr<const TSaneEntryPoints> sane, void* handle, std::string name);
  ~TSaneDevice();
  TSaneDevice(const TSaneDevice&) = delete;
  TSaneDevice& operator=(const TSaneDevice&) = delete;

  const std::string& Name() const { return name_; }

  // The value of a named setting as text; none when the device has no such active setting.
  std::optional<std::string> Option(const std::string& name) const;
  // The current value and the offered values of a named setting; none without one.
  std::optional<TSaneChoices> OptionChoices(const std::string& name) const;
  // Sets a named setting from its text; false when the device refuses it.
  bool SetOption(const std::string& name, const std::string& value);

  TSaneStart Start();
  std::optional<TSaneFrameFormat> FrameFormat() const;
  // Reads the next bytes of the frame into buffer; count receives how many arrived.
  TSaneRead Read(uint8_t* buffer, std::size_t size, std::size_t& count);
  // Ends the scan under way, or the run of a document feeder.
  void Cancel();

 private:
  int OptionIndex(const std::string& name) const;

  std::shared_ptr<const TSaneEntryPoints> sane_;
  void* handle_;
  std::string name_;
};

// The loaded library. It is initialised separately; both end when it is destroyed, after every
// device it opened has been closed.
class TSaneLibrary {
 public:
  // The library of that file name with every entry point the program uses; none when it cannot
  // be loaded.
  static std::unique_ptr<TSaneLibrary> Load(const std::string& fileName);
  ~TSaneLibrary();
  TSaneLibrary(const TSaneLibrary&) = delete;
  TSaneLibrary& operator=(const TSaneLibrary&) = delete;

  bool Initialise();
  bool Initialised() const { return initialised_; }
  // The devices the library finds, local and on the network.
  std::vector<TSaneDeviceInfo> Devices() const;
  // The named device opened; none when it cannot be.
  std::unique_ptr<TSaneDevice> Open(const std::string& name) const;

 private:
  TSaneLibrary(void* module, std::shared_ptr<TSaneEntryPoints> sane);

  void* module_;
  std::shared_ptr<TSaneEntryPoints> sane_;
  bool initialised_ = false;
};

}  // namespace kolbrix::scan
