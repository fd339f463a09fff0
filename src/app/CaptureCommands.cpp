// The Capture menu: the screen, the active window and its client area, the cursor option, the
// region overlay and the desktop toggles.
#include <chrono>
#include <functional>
#include <thread>

#include "app/PrincipalForm.h"
#include "capture/CaptureForm.h"
#include "capture/DesktopToggles.h"
#include "formats/core/Picture.h"
#include "platform/MessageDialogs.h"
#include "platform/WindowSystem.h"
#include "screen/Capture.h"
#include "screen/SessionBackend.h"
#include "screen/core/WaylandSession.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::app {

namespace {

// How long the main window stays hidden before the copy, so that the desktop has redrawn
// what it covered and activated the window behind it.
constexpr std::chrono::milliseconds kHiddenWait(500);

// Shows the main window again when it goes, whatever the capture did.
class TShowAgain {
 public:
  explicit TShowAgain(QWidget& window) : window_(window) {}
  ~TShowAgain() { window_.show(); }
  TShowAgain(const TShowAgain&) = delete;
  TShowAgain& operator=(const TShowAgain&) = delete;

 private:
  QWidget& window_;
};

// Runs grab while the main window is hidden, once the desktop has redrawn what it covered.
void WhileHidden(QWidget& window, const std::function<void()>& grab) {
  TShowAgain showAgain(window);
  window.hide();
  platform::FlushWindowSystem();
  std::this_thread::sleep_for(kHiddenWait);
  grab();
}

// The screen, the active window or its client area, copied into the document while the main
// window is hidden.
void CaptureCommand(TPrincipalForm& form, screen::TCaptureMode mode) {
  screen::TScreenCapture& backend = screen::SessionCapture();
  const std::string unavailable = backend.Unavailable();
  if (!unavailable.empty()) {
    platform::ShowMessage(unavailable);
    return;
  }
  form.FileEdit.clear();
  // Without a window in the foreground the picture stays as it was.
  WhileHidden(form, [&] {
    screen::Capture(backend, {mode, std::nullopt, form.CheckBoxAvecSouris}, form.ImageCible->Picture().Bitmap());
  });
  form.UpdateSizeStatus(form.GPanel1);
  form.ImageCible->PictureOriginal().Assign(form.ImageCible->Picture());
}

// Under Wayland the desktop keeps its icons, panels and wallpaper to itself: the toggles say so
// and change nothing. True when they must stop there.
bool DesktopKeepsItsWindows() {
  if (screen::SessionShell() || !screen::InWaylandSession()) return false;
  platform::ShowMessage(
      "Sous Wayland, le bureau ne permet pas à un programme de cacher ou de montrer ses icônes, sa barre de "
      "tâches ou son papier peint.");
  return true;
}

}  // namespace

void TPrincipalForm::Zonecliente1Click() { CaptureCommand(*this, screen::cmClientArea); }

void TPrincipalForm::Fentreactive1Click() { CaptureCommand(*this, screen::cmActiveWindow); }

void TPrincipalForm::Ecran1Click() { CaptureCommand(*this, screen::cmScreen); }

void TPrincipalForm::Souris1Click() { CheckBoxAvecSouris = !CheckBoxAvecSouris; }

void TPrincipalForm::tiaonImageButton7Click() {
  if (!CaptureForm) return;
  const std::string unavailable = screen::SessionCapture().Unavailable();
  if (!unavailable.empty()) {
    platform::ShowMessage(unavailable);
    return;
  }
  // The desktop as it is now, without the main window, which under Wayland stays hidden until
  // the overlay closes.
  bool grabbed = false, accepted = false;
  const bool hiddenMeanwhile = capture::TCaptureForm::WindowPerScreen();
  WhileHidden(*this, [&] {
    grabbed = CaptureForm->GrabDesktop();
    if (grabbed && hiddenMeanwhile) accepted = CaptureForm->exec() == QDialog::Accepted;
  });
  if (!grabbed) {
    platform::ShowMessage(CaptureForm->GrabError());
    return;
  }
  if (!hiddenMeanwhile) accepted = CaptureForm->exec() == QDialog::Accepted;
  // Closed without a zone, the document stays as it was, its file included.
  if (!accepted) return;
  FileEdit.clear();
  UpdateSizeStatus(GPanel1);
  ImageCible->PictureOriginal().Assign(ImageCible->Picture());
}

void TPrincipalForm::Icnes2Click() {
  if (!DesktopKeepsItsWindows()) capture::ToggleDesktopWindows(screen::dwDesktopIcons);
}

void TPrincipalForm::Barredetches1Click() {
  if (!DesktopKeepsItsWindows()) capture::ToggleDesktopWindows(screen::dwTaskbar);
}

void TPrincipalForm::Papierpeint1Click() {
  if (!DesktopKeepsItsWindows()) capture::ToggleWallpaper(EditWallpaper, RemovedWallpaper);
}

}  // namespace kolbrix::app
