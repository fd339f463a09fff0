/*
 * Builds the program's modal message boxes on QMessageBox, with French captions and button texts.
 * MessageDlgCentre maps its own dialog and button kinds to Qt's and the clicked button back to a
 * TModalResult. ShowMessage and ShowException share a plainer box with one OK button, and
 * RunReportingErrors turns whatever a command throws into such a box.
 */
#include "platform/MessageDialogs.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "formats/core/Exceptions.h"
#include "platform/ProgramWindow.h"
#include "platform/WindowPlacement.h"

namespace kolbrix::platform {

namespace {

QString DialogCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QStringLiteral("Avertissement");
    case mtError: return QStringLiteral("Erreur");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirmation");
  }
  return {};
}

QMessageBox::Icon DialogIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

struct TButtonKind {
  QString Text;
  QMessageBox::ButtonRole Role;
  TModalResult Result;
};

// The role matters beyond the text: Qt uses it to order the buttons and to find the one that
// Escape stands for.
TButtonKind ButtonKind(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return {QStringLiteral("&Oui"), QMessageBox::YesRole, mrYes};
    case mbNo: return {QStringLiteral("&Non"), QMessageBox::NoRole, mrNo};
    case mbOK: return {QStringLiteral("OK"), QMessageBox::AcceptRole, mrOk};
    case mbCancel: return {QStringLiteral("Annuler"), QMessageBox::RejectRole, mrCancel};
  }
  return {};
}

// A message box centred over a window, or over the screen.
class TPlacedMessageBox : public QMessageBox {
 public:
  // The box gets no Qt parent; the window passed in only serves for placement and must outlive the
  // box. A 300 x 100 frame over a 1000 x 700 window at (100, 50) goes to (450, 350).
  explicit TPlacedMessageBox(QWidget* over) {
    PlaceOnShow(*this, [this, over](const QRect& frame) {
      return CentredOver(frame, over ? over->frameGeometry() : screen()->availableGeometry());
    });
  }
};

// Rethrows the error to learn its type, so the pointer must not be null. The text of a
// std::exception is read as UTF-8.
QString MessageText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Erreur inconnue");
  }
}

void ShowSimpleBox(const QString& text, QMessageBox::Icon icon) {
  TPlacedMessageBox box(nullptr);
  box.setWindowTitle(ProgramTitle());
  box.setIcon(icon);
  box.setText(text);
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace

TModalResult MessageDlgCentre(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
  QWidget* mainForm = MainForm();
  TPlacedMessageBox box(mainForm);
  box.setWindowTitle(DialogCaption(type));
  box.setIcon(DialogIcon(type));
  box.setText(QString::fromStdString(message));
  // Pairs each button with its answer, because exec() does not return a TModalResult for custom
  // buttons.
  std::vector<std::pair<QAbstractButton*, TModalResult>> results;
  for (TMsgDlgBtn button : buttons) {
    const TButtonKind kind = ButtonKind(button);
    results.emplace_back(box.addButton(kind.Text, kind.Role), kind.Result);
  }
  // The first button listed answers Enter, so the order of the list matters: {mbOK, mbCancel}
  // makes OK the default.
  if (!results.empty()) box.setDefaultButton(static_cast<QPushButton*>(results.front().first));
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  // Reached when the clicked button is not in the list, as with an empty list, where Qt adds an OK
  // button of its own.
  return mrCancel;
}

void ShowMessage(const std::string& message) { ShowSimpleBox(QString::fromStdString(message), QMessageBox::NoIcon); }

void ShowException(std::exception_ptr error) { ShowSimpleBox(MessageText(error), QMessageBox::Critical); }

// The error goes no further, so a caller cannot tell a failed command from a finished one.
void RunReportingErrors(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

}  // namespace kolbrix::platform
