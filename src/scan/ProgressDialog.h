#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace kolbrix::scan {

// What long work and its progress dialog share: how far the work is, and whether the user
// asked to stop it.
class TProgress {
 public:
  // Per cent done, 0 ... 100; a negative value when the end cannot be told.
  void SetPercent(int percent) { percent_ = percent; }
  int Percent() const { return percent_; }
  bool Cancelled() const { return cancelled_; }
  void Cancel() { cancelled_ = true; }

 private:
  std::atomic<int> percent_{0};
  std::atomic<bool> cancelled_{false};
};

// Runs work on a thread of its own while a modal dialog over the main window shows the label,
// the progress and an "Annuler" button; the window keeps repainting. Returns once work has
// ended; an error that left work is thrown again here.
void RunWithProgress(const std::string& label, const std::function<void(TProgress&)>& work);

}  // namespace kolbrix::scan
