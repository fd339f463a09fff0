/*
 * Keeps the main window's commands as two tables and turns them into menus and toolbar pictures.
 * CreateMenus walks the menu table in order, making a menu the first time a row names it, then a
 * separator or an action for the row; CreateToolbar makes one picture per toolbar row. Both run a
 * click's TPrincipalForm member through platform::RunReportingErrors, so an item and a picture
 * with the same handler do the same thing. What they make is filed by name in menuItems_ and
 * toolPictures_, where MenuItem and ToolPicture look it up.
 */
#include "app/CommandTable.h"

#include <QAction>
#include <QMenuBar>

#include "app/PrincipalForm.h"
#include "platform/MessageDialogs.h"
#include "widgets/GradientPanel.h"
#include "widgets/ThemePictures.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::app {

namespace {

using F = TPrincipalForm;
constexpr TCommandHandler kLater = nullptr;

QKeySequence Ctrl(Qt::Key key) { return QKeySequence(Qt::CTRL | key); }
QKeySequence Shift(Qt::Key key) { return QKeySequence(Qt::SHIFT | key); }

// The help picture is 2 pixels smaller and starts 1 pixel lower, so both sizes are centred on the
// same line: 4 + 22 / 2 and 5 + 20 / 2 both give 15.
constexpr int kToolSize = 22;
constexpr int kToolTop = 4;
constexpr int kHelpToolSize = 20;
constexpr int kHelpToolTop = 5;
constexpr int kMenuIconSize = 16;

}  // namespace

// Row order is what the user sees: menus stand in the bar in the order their names first occur,
// and items follow their rows. A Name must be unique, being the key in menuItems_. A null Name
// makes the row a separator, and the fields after it are then not read.
const std::vector<TMenuCommand>& MenuCommands() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // and callers may hold it.
  static const std::vector<TMenuCommand> commands = {
      {"Fichier", "Nouveau1", " Nouveau", Ctrl(Qt::Key_N), &F::Nouveau1Click, "document-new"},
      {"Fichier", "Ouvriruneimage1", " Ouvrir ", Ctrl(Qt::Key_O), &F::Image17Click, "document-open"},
      {"Fichier", "Enregistrersous1", " Enregistrer            ", Ctrl(Qt::Key_E), &F::EnregistrerClick,
       "document-save"},
      {"Fichier", "Enregistrersous2", " Enregistrer sous", Ctrl(Qt::Key_R), &F::EnregistrersousClick,
       "document-save-as"},
      {"Fichier", nullptr, nullptr, {}, nullptr, nullptr},
      {"Fichier", "Sauvegarderlimage1", " Sauvegarder l' image", Ctrl(Qt::Key_D), &F::Sauvegarderlimage1Click,
       "document-send"},
      {"Fichier", "Acquriruneimage1", " Acquérir une image", Ctrl(Qt::Key_A), &F::Acquriruneimage1Click,
       "camera-photo"},
      {"Fichier", nullptr, nullptr, {}, nullptr, nullptr},
      {"Fichier",
       "Slectionnerlimprimante1",
       " Sélectionner l' imprimante          ",
       {},
       &F::Slectionnerlimprimante1Click,
       "printer"},
      {"Fichier",
       "Configurerlimpression1",
       " Configurer l' impression",
       {},
       &F::Configurerlimpression1Click,
       "document-page-setup"},
      {"Fichier", nullptr, nullptr, {}, nullptr, nullptr},
      {"Fichier", "N21", " Aperçu avant impression", {}, &F::N21Click, "document-print-preview"},
      {"Fichier", "Imprimer1", " Imprimer l' image", {}, &F::Imprimer1Click, "document-print"},
      {"Fichier", nullptr, nullptr, {}, nullptr, nullptr},
      {"Fichier", "Quitter1", " Quitter", QKeySequence(Qt::ALT | Qt::Key_X), &F::Quitter1Click, "application-exit"},
      {"Edition", "Couper1", " Couper", Ctrl(Qt::Key_X), &F::Couper1Click, "edit-cut"},
      {"Edition", "Copier1", " Copier", Ctrl(Qt::Key_C), &F::Copier1Click, "edit-copy"},
      {"Edition", "Coller1", " Coller", Ctrl(Qt::Key_V), &F::Coller1Click, "edit-paste"},
      {"Edition", nullptr, nullptr, {}, nullptr, nullptr},
      {"Edition", "Annuler1", " Annuler                    ", Ctrl(Qt::Key_Z), &F::Annuler1Click, "edit-undo"},
      {"Edition", nullptr, nullptr, {}, nullptr, nullptr},
      {"Edition", "Centr1", " Centré", {}, &F::Centr1Click, "format-justify-center"},
      {"Edition", "Proportionnel1", " Proportionnel", {}, &F::Proportionnel1Click, "zoom-fit-best"},
      {"Edition", "Etir1", " Etiré", {}, &F::Etir1Click, "view-fullscreen"},
      {"Edition", nullptr, nullptr, {}, nullptr, nullptr},
      {"Edition", "ransparent1", " Transparent", {}, &F::ransparent1Click, "view-conceal"},
      {"Edition", "Niveauxdegris1", " Niveaux de gris", {}, &F::Niveauxdegris1Click, "color-select"},
      {"Edition", "Ngatif1", " Négatif", {}, &F::Ngatif1Click, nullptr},
      {"Edition", nullptr, nullptr, {}, nullptr, nullptr},
      {"Edition", "Vrifier1", " Réinitialiser l' image    ", {}, &F::Vrifier1Click, "view-refresh"},
      {"Capture", "Zonecliente1", " Zone cliente", Shift(Qt::Key_F1), &F::Zonecliente1Click, "window-new"},
      {"Capture", "Fentreactive1", " Fenêtre active  ", Shift(Qt::Key_F2), &F::Fentreactive1Click,
       "applets-screenshooter"},
      {"Capture", "Ecran1", " Ecran", Shift(Qt::Key_F3), &F::Ecran1Click, "video-display"},
      {"Capture", nullptr, nullptr, {}, nullptr, nullptr},
      {"Capture", "Icnes2", " Icônes", {}, &F::Icnes2Click, "view-app-grid"},
      {"Capture", "Barredetches1", " Barre de tâches", {}, &F::Barredetches1Click, "focus-top-bar"},
      {"Capture", "Papierpeint1", " Papier peint", {}, &F::Papierpeint1Click, "preferences-desktop-wallpaper"},
      {"Capture", "Souris1", " Souris", {}, &F::Souris1Click, "input-mouse"},
      {"Capture", nullptr, nullptr, {}, nullptr, nullptr},
      {"Capture",
       "Effacerlacapture1",
       " Sélectionner une zone ",
       {},
       &F::tiaonImageButton7Click,
       widgets::kZoneSelection},
      {"Aide", "Index1", " Index", {}, &F::Index1Click, "help-browser"},
      {"Aide", "Commandes1", " Commandes", {}, &F::Commandes1Click, "preferences-desktop-keyboard-shortcuts"},
      {"Aide", "Windows1", " Windows  ", {}, &F::Windows1Click, "computer"},
      {"Aide", "Internet1", " Internet", {}, &F::Internet1Click, "web-browser"},
      {"Aide", nullptr, nullptr, {}, nullptr, nullptr},
      {"Aide", "Apropos1", " A propos              ", {}, &F::Apropos1Click, "help-about"},
  };
  return commands;
}

// X is the left edge in pixels within GPanel1, written out because the steps are not all equal: 26
// apart, except 60 to 88 and 88 to 112. A new picture in the middle means moving the ones after it
// by hand. The flip, rotate and zoom-in pictures have no menu item with the same handler.
const std::vector<TToolCommand>& ToolCommands() {
  static const std::vector<TToolCommand> commands = {
      {8, "tiaonImageButton6", &F::Nouveau1Click, "document-new"},
      {34, "Image17", &F::Image17Click, "document-open"},
      {60, "Image12", &F::EnregistrerClick, "document-save"},
      {88, "Image1", &F::EnregistrersousClick, "document-save-as"},
      {112, "Image2", &F::Imprimer1Click, "document-print"},
      {138, "Image4", &F::Couper1Click, "edit-cut"},
      {164, "Image5", &F::Copier1Click, "edit-copy"},
      {190, "Image6", &F::Coller1Click, "edit-paste"},
      {216, "tiaonImageButton5", &F::Zonecliente1Click, "window-new"},
      {242, "tiaonImageButton4", &F::Fentreactive1Click, "applets-screenshooter"},
      {268, "tiaonImageButton3", &F::Ecran1Click, "video-display"},
      {294, "tiaonImageButton7", &F::tiaonImageButton7Click, widgets::kZoneSelection},
      {320, "tiaonImageButton2", &F::tiaonImageButton2Click, "object-flip-horizontal"},
      {346, "tiaonImageButton1", &F::tiaonImageButton1Click, "object-flip-vertical"},
      {372, "Image9", &F::Image9Click, "object-rotate-left"},
      {398, "Image10", &F::Image10Click, "object-rotate-right"},
      {424, "Image14", &F::Image14Click, "zoom-in"},
      {450, "Image18", &F::Index1Click, "help-browser"},
      {476, "Image8", &F::Quitter1Click, "application-exit"},
  };
  return commands;
}
// The main window's menus and toolbar, made from the tables.
void TPrincipalForm::CreateMenus() {
  QFont menuFont(QStringLiteral("Tahoma"));
  menuFont.setPixelSize(11);
  menuBar()->setFont(menuFont);
  std::map<std::string, QMenu*> menus;
  for (const TMenuCommand& command : MenuCommands()) {
    // A reference into the map: the first row naming a menu inserts a null pointer, which the next
    // lines replace with the new menu, and later rows find it there. The map's alphabetical order
    // has no effect on the bar, which follows the calls to addMenu.
    QMenu*& menu = menus[command.Menu];
    if (!menu) {
      menu = menuBar()->addMenu(QString::fromUtf8(command.Menu));
      menu->setFont(menuFont);
    }
    // Must come before the code below, which builds strings from Name and Caption: both are null
    // in a separator row, and a std::string key cannot be made from a null pointer.
    if (!command.Name) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(command.Caption));
    action->setObjectName(QString::fromUtf8(command.Name));
    action->setShortcut(command.Shortcut);
    // Together with addAction below, this makes the shortcut react while the main window is the
    // active one, and not while another window, such as a modal dialog, has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // An item may have no picture, as Ngatif1 does; its text then stands alone.
    if (command.Icon) action->setIcon(widgets::ThemePicture(QString::fromUtf8(command.Icon), kMenuIconSize));
    // A row without a handler still shows its item, greyed, and is not connected: calling through
    // a null member pointer is undefined.
    action->setEnabled(command.Handler != nullptr);
    if (command.Handler)
      connect(action, &QAction::triggered, this,
              [this, handler = command.Handler] { platform::RunReportingErrors([&] { (this->*handler)(); }); });
    addAction(action);  // shortcuts work while the menus are closed
    menuItems_[command.Name] = action;
  }
}

void TPrincipalForm::CreateToolbar() {
  for (const TToolCommand& command : ToolCommands()) {
    // The help picture is recognised by its handler, not by its name, so any row given Index1Click
    // takes the smaller size.
    const bool help = command.Handler == &TPrincipalForm::Index1Click;
    const int size = help ? kHelpToolSize : kToolSize;
    // The theme picture is asked for 4 pixels smaller than the widget: 18 in one of 22, 16 in the
    // help one of 20. GPanel1 must exist by now, which is why CreateClient calls CreateToolbar
    // after making it.
    auto* picture =
        new widgets::TToolPicture(GPanel1, widgets::ThemePicture(QString::fromUtf8(command.Icon), size - 4));
    picture->setObjectName(QString::fromUtf8(command.Name));
    picture->setGeometry(command.X, help ? kHelpToolTop : kToolTop, size, size);
    picture->setEnabled(command.Handler != nullptr);
    if (command.Handler)
      picture->OnClick = [this, handler = command.Handler] {
        // The handler was copied into the closure, so the click does not depend on the loop
        // variable, which is gone by then.
        platform::RunReportingErrors([&] { (this->*handler)(); });
      };
    toolPictures_[command.Name] = picture;
  }
}

}  // namespace kolbrix::app
