/*
 * Shows the found scanners in a modal dialog and lets the user pick one and adjust its settings.
 * Moving the highlight calls ShowSettings, which asks the caller's function for that device's
 * settings and rebuilds the combo boxes from them. When the dialog is accepted, SelectSource reads
 * the row and the values back out of the widgets. The combo boxes show French text but carry the
 * device's own value as item data, and that value is what is returned.
 */
#include "scan/SourceDialog.h"

#include <map>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ProgramWindow.h"
#include "platform/WindowPlacement.h"

namespace kolbrix::scan {

namespace {

QString SettingLabel(const std::string& option) {
  // Options without a French label appear under the device's own name.
  if (option == "resolution") return QStringLiteral("Résolution (ppp) :");
  if (option == "mode") return QStringLiteral("Mode :");
  return QString::fromStdString(option) + QStringLiteral(" :");
}

// The usual scan modes in French; other values as the device names them.
QString ValueText(const std::string& value) {
  static const std::map<std::string, QString> names = {
      {"Color", QStringLiteral("Couleur")},
      {"Gray", QStringLiteral("Niveaux de gris")},
      {"Lineart", QStringLiteral("Noir et blanc")},
      {"Halftone", QStringLiteral("Tramé")},
  };
  // Just the displayed text is translated, so an unknown mode still works and merely shows as the
  // device spells it.
  const auto it = names.find(value);
  return it == names.end() ? QString::fromStdString(value) : it->second;
}

QString DeviceText(const TSaneDeviceInfo& device) {
  return QString::fromStdString(device.Vendor + " " + device.Model + "  (" + device.Name + ")");
}

// The child widgets belong to the dialog through Qt's parent links, so the raw pointers kept here
// are not deleted by hand.
class TSourceDialog : public QDialog {
 public:
  TSourceDialog(const std::vector<TSaneDeviceInfo>& devices, const std::function<TSourceSettings(int)>& settingsOf)
      : QDialog(platform::MainForm()), settingsOf_(settingsOf) {
    setWindowTitle(QStringLiteral("Sélectionner la source"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(devices.empty() ? QStringLiteral("Aucun scanner n'a été trouvé.") : QStringLiteral("Sources :")));
    sources_ = new QListWidget;
    sources_->setObjectName(QStringLiteral("sources"));
    for (const TSaneDeviceInfo& device : devices) sources_->addItem(DeviceText(device));
    sources_->setMinimumWidth(360);
    layout->addWidget(sources_);
    settingsForm_ = new QFormLayout;
    layout->addLayout(settingsForm_);
    auto* buttons = new QDialogButtonBox;
    select_ = buttons->addButton(QStringLiteral("Sélectionner"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected before the first row is selected below, so that this selection already fills in
    // the settings and enables the button.
    connect(sources_, &QListWidget::currentRowChanged, this, [this](int row) { ShowSettings(row); });
    connect(sources_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Stays disabled when the list is empty, since ShowSettings is then not called to enable it.
    select_->setEnabled(false);
    if (!devices.empty()) sources_->setCurrentRow(0);
    platform::PlaceOnShow(*this, [](const QRect& frame) {
      QWidget* main = platform::MainForm();
      return main ? platform::CentredOver(frame, main->frameGeometry()) : frame.topLeft();
    });
  }

  int Chosen() const { return sources_->currentRow(); }

  // The settings as the user left them.
  TSourceSettings Settings() const {
    // Starts from a copy of what the device reported and replaces just the current values.
    // settings_ and combos_ run in parallel: combo i belongs to setting i.
    TSourceSettings result = settings_;
    for (std::size_t i = 0; i < result.size(); ++i)
      result[i].Choices.Current = combos_[i]->currentData().toString().toStdString();
    return result;
  }

 private:
  // Removing a form row deletes its label and combo box too, so the old device's widgets are gone
  // before the new ones are made.
  void ShowSettings(int row) {
    while (settingsForm_->rowCount() > 0) settingsForm_->removeRow(0);
    // The pointers refer to deleted combo boxes by now and must be dropped before new ones are
    // added.
    combos_.clear();
    // Runs the caller's function on each change of row, so it may take as long as the device needs
    // to answer. Row -1 means no selection and gives an empty form.
    settings_ = row >= 0 ? settingsOf_(row) : TSourceSettings{};
    for (const TSourceSetting& setting : settings_) {
      auto* combo = new QComboBox;
      combo->setObjectName(QString::fromStdString(setting.Option));
      for (const std::string& value : setting.Choices.Values)
        combo->addItem(ValueText(value), QString::fromStdString(value));
      // Looked up by item data, not by text: a current value of "Gray" selects the entry shown as
      // "Niveaux de gris".
      combo->setCurrentIndex(combo->findData(QString::fromStdString(setting.Choices.Current)));
      settingsForm_->addRow(SettingLabel(setting.Option), combo);
      combos_.push_back(combo);
    }
    select_->setEnabled(row >= 0);
  }

  // A copy of the caller's function; whatever it captured by reference must outlive the dialog.
  std::function<TSourceSettings(int)> settingsOf_;
  QListWidget* sources_ = nullptr;
  QFormLayout* settingsForm_ = nullptr;
  QPushButton* select_ = nullptr;
  // The settings of the highlighted row as the device reported them; the user's edits live in the
  // combo boxes until Settings() merges them.
  TSourceSettings settings_;
  std::vector<QComboBox*> combos_;
};

}  // namespace

int SelectSource(const std::vector<TSaneDeviceInfo>& devices, const std::function<TSourceSettings(int)>& settingsOf,
                 TSourceSettings& chosen) {
  TSourceDialog dialog(devices, settingsOf);
  // An accepted dialog without a current row counts as cancelled. In both cases chosen is left
  // untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen() < 0) return -1;
  chosen = dialog.Settings();
  return dialog.Chosen();
}

}  // namespace kolbrix::scan
