#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/PrincipalForm.h"
#include "support/TestSupport.h"

namespace kolbrix::test {

// Waits, handling events, until condition holds or timeoutMs passed; returns the condition.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// While it lives, answers the next modal dialog (of a kind, when one is given) as soon as it
// shows: answer runs inside the dialog's own loop, while the command that opened it waits.
class TWhenModal {
 public:
  explicit TWhenModal(std::function<void(QWidget* dialog)> answer, const QMetaObject* kind = nullptr);
  // Answers the next modal dialog for which which is true.
  TWhenModal(std::function<void(QWidget* dialog)> answer, std::function<bool(QWidget* dialog)> which);
  bool Answered() const { return answered_; }

 private:
  QTimer poll_;
  std::function<void(QWidget*)> answer_;
  bool answered_ = false;
};
// Clicks the button of the modal message box whose text is buttonText.
void ClickButton(QWidget* dialog, const QString& buttonText);
// Triggers a command that answers with a message box, answers it with OK and returns its text;
// empty when no message box showed.
std::string MessageOfCommand(app::TPrincipalForm& form, const char* command);
// Chooses a file in the modal file dialog and accepts it.
void ChooseFile(QWidget* dialog, const std::string& fileName);

// How much more memory than it held before the process takes at its peak while work runs, in
// kilobytes.
long PeakGrowthKilobytes(const std::function<void()>& work);

// What a test run in a child process ended with: its exit status and everything it wrote.
struct TChildRun {
  int Status = -1;
  std::string Output;
};

// Runs one test of this program alone in a child process, with more environment variables
// (NAME=VALUE) and the sanitizer keeping no freed memory aside: the child reads the environment
// afresh when its window first needs it, and its peak memory is that of a real run.
TChildRun RunTestInChild(const std::string& test, const std::vector<std::string>& environment = {});
// Whether this process is such a child; the tests written for one skip themselves elsewhere.
bool InChildProcess();

// A picture file made by ImageMagick from its arguments (for example "-size 64x48
// gradient:red-blue"), in the test folder; a last argument ending in a colon ("bmp3:") is the
// output format.
std::string MakePicture(const std::string& name, const std::string& magickArguments);

// The pixels of an image as red, green, blue triples.
TRgbImage ToRgb(const QImage& image);
// The part of an image inside a rectangle.
TRgbImage Crop(const QImage& image, const QRect& rect);

// A shown, active main window, made anew for each test.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a file through the real open dialog, as the user would.
  void OpenThroughDialog(const std::string& fileName);
  // Presses a key combination on the main window.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // The working picture as red, green, blue, or empty.
  TRgbImage WorkingPixels();
  // What opening a small picture through the dialog takes, once the dialog has been shown.
  long DialogOpenKilobytes();

  std::unique_ptr<app::TPrincipalForm> form_;
};

}  // namespace kolbrix::test
