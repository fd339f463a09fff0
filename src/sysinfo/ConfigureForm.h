#pragma once

#include <string>

#include <QTimer>

#include "sysinfo/MachineFacts.h"
#include "sysinfo/ProcessorFacts.h"
#include "sysinfo/SystemFacts.h"
#include "widgets/ElidedLabel.h"
#include "widgets/InfoWindow.h"

class QThread;

namespace kolbrix::widgets {
class TQProgressBar;
class TToolPicture;
}  // namespace kolbrix::widgets

namespace kolbrix::sysinfo {

// The window of facts about the user, the machine, the screen, the file system of the folder the
// program started in, the processor and the memory. The facts are read again at each showing;
// the memory figures every second, shown or not.
class TConfigureForm : public widgets::TInfoWindow {
 public:
  TConfigureForm();
  ~TConfigureForm() override;

  static constexpr int kClientWidth = 572;
  static constexpr int kClientHeight = 396;

  // The folder whose file system the window shows: the current one when the window was made.
  const std::string& Folder() const { return folder_; }
  void SetFolder(const std::string& folder) { folder_ = folder; }

  // What the window shows, each from its source.
  void ShowFacts(const TMachineFacts& facts);
  void ShowScreen(int width, int height, int bitsPerPixel);
  void ShowSpeed(const sysinfo::TClockCount& count);
  void ShowMemory(const sysinfo::TMemoryStatus& status);
  // Whether the processor's speed is being measured.
  bool MeasuringSpeed() const { return speedThread_ != nullptr; }

  widgets::TElidedLabel* Panel2 = nullptr;          // user
  widgets::TElidedLabel* Panel3 = nullptr;          // computer
  widgets::TElidedLabel* Panel4 = nullptr;          // platform
  widgets::TElidedLabel* Panel10 = nullptr;         // version
  widgets::TElidedLabel* Panel9 = nullptr;          // system folder
  widgets::TElidedLabel* Panel11 = nullptr;         // library folder
  widgets::TElidedLabel* LabelBorder1 = nullptr;    // horizontal resolution
  widgets::TElidedLabel* LabelBorder2 = nullptr;    // vertical resolution
  widgets::TElidedLabel* Panel5 = nullptr;          // colours
  widgets::TElidedLabel* Panel13 = nullptr;         // free space
  widgets::TElidedLabel* Panel12 = nullptr;         // total space
  widgets::TElidedLabel* LabelBorder3 = nullptr;    // processor
  widgets::TElidedLabel* Panel16 = nullptr;         // speed
  widgets::TElidedLabel* LabelBorder4 = nullptr;    // MMX
  widgets::TElidedLabel* Panel14 = nullptr;         // virtual memory
  widgets::TElidedLabel* Panel6 = nullptr;          // physical memory
  widgets::TElidedLabel* Panel7 = nullptr;          // available memory
  widgets::TElidedLabel* Panel8 = nullptr;          // memory load
  widgets::TQProgressBar* QProgressBar1 = nullptr;  // free share
  widgets::TQProgressBar* QProgressBar2 = nullptr;  // used share
  widgets::TToolPicture* Image1 = nullptr;
  QTimer Timer1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  widgets::TElidedLabel* AddRow(int y, const char* caption, int valueLeft = kValueLeft, int valueWidth = kValueWidth);
  void CreateDiskGauges();
  void FormActivate();
  void StartSpeedMeasurement();
  void Timer1Timer();

  static constexpr int kValueLeft = 206;
  static constexpr int kValueWidth = 171;

  std::string folder_;
  QThread* speedThread_ = nullptr;
  sysinfo::TClockCount speedCount_;
};

}  // namespace kolbrix::sysinfo
