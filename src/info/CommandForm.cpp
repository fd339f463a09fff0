/*
 * Shows the keyboard commands as three blocks of text over a tinted emblem, at fixed positions.
 * Texts and places come from one table, CommandSections; the constructor sets the text colour,
 * adds the pictures and passes the entries in turn to AddSection, which makes a heading and two
 * columns side by side.
 */
#include "info/CommandForm.h"

#include "widgets/Artwork.h"
#include "widgets/GradientLabel.h"
#include "widgets/MultiLineLabel.h"
#include "widgets/ThemePictures.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::info {

namespace {

const QColor kMaroon(128, 0, 0);
const QColor kHeadingGreen(91, 171, 71);
constexpr QSize kHeadingSize(169, 17);
constexpr int kListTop = 26;  // from the heading to its lines
constexpr int kKeyWidth = 41;
constexpr int kDescriptionLeft = 48;  // from the keys

}  // namespace

// Built on the first call and kept for the rest of the run, so the reference stays valid. Line i
// of Keys belongs to line i of Descriptions by position alone: both lists need the same length,
// and the empty pair in the second section leaves the same gap in both columns.
const std::vector<TCommandSection>& CommandSections() {
  static const std::vector<TCommandSection> sections = {
      {" Fichier",
       QPoint(64, 12),
       {"Ctrl+N", "Ctrl+O ", "Ctrl+E", "Ctrl+R", "Ctrl+D", "Ctrl+A ", "Alt+X"},
       {"Nouvelle image", "Ouvrir une image", "Enregistrer la capture", "Enregistrer l' image sous un autre nom",
        "Sauvegarder l' image vers un dossier", "Acquérir une image ", "Quitter le programme"},
       201},
      {" Edition",
       QPoint(320, 12),
       {"Ctrl+X", "Ctrl+C", "Ctrl+V", "", "Ctrl+Z "},
       {"Couper l' image vers le presse papier", "Copier l' image vers le presse papier",
        "Coller l' image à partir du presse papier", "", "Revenir au dernier fichier ouvert"},
       185},
      {" Capture",
       QPoint(64, 140),
       {"Maj+F1", "Maj+F2", "Maj+F3"},
       {"Capturer la zone cliente", "Capturer la fenêtre active", "Capturer l' écran"},
       201},
  };
  return sections;
}

TCommandForm::TCommandForm() : TInfoWindow(QStringLiteral(" Commandes"), QSize(kClientWidth, kClientHeight)) {
  setObjectName(QStringLiteral("CommandForm"));
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, kMaroon);
  setPalette(colours);
  Image1 = AddClosingIcon(widgets::ThemePicture(QStringLiteral("preferences-desktop-keyboard-shortcuts"), 32),
                          QPoint(12, 12));
  AddPicture(widgets::LensEmblem(256, kMaroon), QPoint(158, 70));
  for (const TCommandSection& section : CommandSections()) AddSection(section);
}

void TCommandForm::AddSection(const TCommandSection& section) {
  auto* title = new widgets::TGradLabel(this, QString::fromUtf8(section.Heading), kHeadingGreen);
  title->setGeometry(QRect(section.At, kHeadingSize));
  // For the section at (64, 140) the keys start at (64, 166) and the descriptions at x = 112; with
  // a width of 201 they end at 313, just short of the right-hand section at 320.
  const QPoint listAt = section.At + QPoint(0, kListTop);
  auto* keyColumn = new widgets::TLabelExtra(this, section.Keys, palette().color(QPalette::Button));
  keyColumn->SetGeometry(listAt, kKeyWidth);
  auto* descriptionColumn = new widgets::TLabelExtra(this, section.Descriptions);
  descriptionColumn->SetGeometry(listAt + QPoint(kDescriptionLeft, 0), section.DescriptionWidth);
}

}  // namespace kolbrix::info
