#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "formats/core/Exceptions.h"

namespace kolbrix::widgets {

class EssNotMdiChild : public formats::Exception {
 public:
  EssNotMdiChild() : Exception("Cannot centre MDI child windows") {}
};

// Keeps a control centred in its container: a child control in its parent, a window over the
// window that owns it (the main window for the program's own windows) or, with none, on the
// screen and inside it.
class TssCentreControl : public QObject {
 public:
  // The control to centre is first the owner, when that is a control.
  explicit TssCentreControl(QObject* owner);

  QWidget* Control() const { return control_; }
  // Stores the control, refuses a document child window, then centres.
  void SetControl(QWidget* control);
  // Places the control in the middle of its container, then tells OnCentre.
  void Centre();

  std::function<void(TssCentreControl& sender)> OnCentre;

 private:
  // What the control is centred in, or none.
  QWidget* Container() const;

  QPointer<QWidget> control_;  // empties itself when the control goes
};

}  // namespace kolbrix::widgets
