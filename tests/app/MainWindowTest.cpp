/*
 * Drives the real main window and checks its fixed layout, menus, shortcuts, help, quit question
 * and file dialogs against exact expected values. Commands are triggered by key, by menu action or
 * by a real pointer click, and a TWhenModal handler set up beforehand inspects and closes the
 * dialog that follows. What a handler sees is copied into local variables and checked after the
 * command returns. Positions depend on the window manager, which acts with a delay, so they are
 * polled with WaitFor and not read at once.
 */
#include <filesystem>
#include <map>
#include <set>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QWheelEvent>

#include "AppTestSupport.h"
#include "app/CommandTable.h"
#include "platform/FileDialogs.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramWindow.h"
#include "widgets/BorderLabel.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImageColorizer.h"
#include "widgets/StatusBar.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::test {
namespace {

using app::TPrincipalForm;

TEST_F(MainWindowTest, StartsWithItsTitleLayoutAndEmptyDocument) {
  EXPECT_EQ(platform::ProgramTitle(), QStringLiteral("KOLBRIX 1.1"));
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("KOLBRIX (Version 1.1)"));
  EXPECT_EQ(form_->centralWidget()->size(), QSize(1008, 706));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize()) << "the window is not resizable";
  EXPECT_FALSE(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form_->GPanel1->geometry(), QRect(0, 0, 1008, 32));
  // The frame leaves 8 pixels around the view on all four sides: 18 - 10 on the left and 998 - 990
  // on the right, 48 - 40 at the top and 681 - 673 at the bottom.
  EXPECT_EQ(form_->LabelBorder1->geometry(), QRect(10, 40, 988, 641));
  EXPECT_EQ(form_->ImageCible->geometry(), QRect(18, 48, 972, 625));
  EXPECT_EQ(form_->EStatusBar1->geometry(), QRect(0, 686, 1008, 20));
  EXPECT_TRUE(form_->ImageCible->Center());
  EXPECT_TRUE(form_->ImageCible->Proportional());
  EXPECT_FALSE(form_->ImageCible->Stretch());
  // The status line starts as one blank, not as the empty text that New and Cut leave.
  EXPECT_EQ(form_->StatusText(), " ");
  EXPECT_EQ(form_->FileEdit, "");
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  EXPECT_EQ(form_->ImageCible->PictureOriginal().Graphic(), nullptr);

  // SetUp waited for the window to be centred on the screen.
  // The toolkit's own texts are French.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}

TEST_F(MainWindowTest, ToolbarHasItsNineteenPicturesInOneRow) {
  const int xs[] = {8, 34, 60, 88, 112, 138, 164, 190, 216, 242, 268, 294, 320, 346, 372, 398, 424, 450, 476};
  const auto pictures = form_->GPanel1->findChildren<widgets::TToolPicture*>();
  ASSERT_EQ(pictures.size(), 19);
  for (int x : xs) {
    // Finds pictures by position. With 19 pictures and 19 different x values, a hit for each value
    // means that no two pictures share a place.
    const auto at = std::find_if(pictures.begin(), pictures.end(), [x](QWidget* p) { return p->x() == x; });
    ASSERT_NE(at, pictures.end()) << x;
    // Image18 is the exception in the row: 20 x 20 and one pixel lower, which keeps it centred on
    // the line of the 22 x 22 pictures.
    const bool help = (*at)->objectName() == QStringLiteral("Image18");
    EXPECT_EQ((*at)->geometry(), help ? QRect(x, 5, 20, 20) : QRect(x, 4, 22, 22)) << x;
    EXPECT_EQ((*at)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE((*at)->toolTip().isEmpty());
  }
  for (const char* now :
       {"tiaonImageButton6", "Image17", "Image12", "Image1", "Image2", "Image4", "Image5", "Image6",
        "tiaonImageButton5", "tiaonImageButton4", "tiaonImageButton3", "tiaonImageButton7", "tiaonImageButton2",
        "tiaonImageButton1", "Image9", "Image10", "Image14", "Image18", "Image8"})
    EXPECT_TRUE(form_->ToolPicture(now)->isEnabled()) << now;
}

TEST_F(MainWindowTest, MenusCarryTheExactCaptionsAndShortcuts) {
  QStringList menus;
  for (QAction* menu : form_->menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus, QStringList({"Fichier", "Edition", "Capture", "Aide"}));

  struct TItem {
    const char* Name;
    const char* Caption;
    QKeySequence Shortcut;
  };
  // The blanks inside the captions are part of the expected text, so trimming one in the command
  // table fails here. Empty braces stand for a command without a shortcut.
  const TItem items[] = {
      {"Nouveau1", " Nouveau", QKeySequence("Ctrl+N")},
      {"Ouvriruneimage1", " Ouvrir ", QKeySequence("Ctrl+O")},
      {"Enregistrersous1", " Enregistrer            ", QKeySequence("Ctrl+E")},
      {"Sauvegarderlimage1", " Sauvegarder l' image", QKeySequence("Ctrl+D")},
      {"Slectionnerlimprimante1", " Sélectionner l' imprimante          ", {}},
      {"Quitter1", " Quitter", QKeySequence("Alt+X")},
      {"Annuler1", " Annuler                    ", QKeySequence("Ctrl+Z")},
      {"Vrifier1", " Réinitialiser l' image    ", {}},
      {"Zonecliente1", " Zone cliente", QKeySequence("Shift+F1")},
      {"Fentreactive1", " Fenêtre active  ", QKeySequence("Shift+F2")},
      {"Effacerlacapture1", " Sélectionner une zone ", {}},
      {"Apropos1", " A propos              ", {}},
  };
  for (const TItem& item : items) {
    QAction* action = form_->MenuItem(item.Name);
    // The lookup is asserted first because the next lines dereference the action.
    ASSERT_NE(action, nullptr) << item.Name;
    EXPECT_EQ(action->text(), QString::fromUtf8(item.Caption)) << item.Name;
    EXPECT_EQ(action->shortcut(), item.Shortcut) << item.Name;
  }
  // The Edition menu in order, separators included.
  QStringList edition;
  for (QAction* action : form_->menuBar()->actions()[1]->menu()->actions())
    edition << (action->isSeparator() ? QStringLiteral("-") : action->text().trimmed());
  EXPECT_EQ(edition, QStringList({"Couper", "Copier", "Coller", "-", "Annuler", "-", "Centré", "Proportionnel", "Etiré",
                                  "-", "Transparent", "Niveaux de gris", "Négatif", "-", "Réinitialiser l' image"}));
  // Every command of the menus is there.
  for (const app::TMenuCommand& command : app::MenuCommands())
    if (command.Name) {
      EXPECT_TRUE(form_->MenuItem(command.Name)->isEnabled()) << command.Name;
    }
}

TEST_F(MainWindowTest, ShortcutsReachTheirHandlers) {
  struct TCase {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Item;
  };
  const TCase cases[] = {
      {Qt::Key_N, Qt::ControlModifier, "Nouveau1"},
      {Qt::Key_O, Qt::ControlModifier, "Ouvriruneimage1"},
      {Qt::Key_X, Qt::ControlModifier, "Couper1"},
      {Qt::Key_C, Qt::ControlModifier, "Copier1"},
      {Qt::Key_V, Qt::ControlModifier, "Coller1"},
      {Qt::Key_Z, Qt::ControlModifier, "Annuler1"},
      {Qt::Key_X, Qt::AltModifier, "Quitter1"},
      {Qt::Key_E, Qt::ControlModifier, "Enregistrersous1"},
      {Qt::Key_R, Qt::ControlModifier, "Enregistrersous2"},
      {Qt::Key_D, Qt::ControlModifier, "Sauvegarderlimage1"},
  };
  for (const TCase& c : cases) {
    int triggered = 0;
    // The lambda holds a reference to this iteration's counter, so the connection has to be cut
    // before the counter goes out of scope.
    const auto connection = QObject::connect(form_->MenuItem(c.Item), &QAction::triggered, [&] { ++triggered; });
    // Dialogs that a command opens are closed at once.
    TWhenModal close([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    // Alt+X asks the quit question in the middle of the list. Rejecting it must leave the window
    // open, or the shortcuts after it would have nothing to reach.
    Press(c.Key, c.Modifiers);
    QObject::disconnect(connection);
    // Qt does not trigger an action whose shortcut is ambiguous, so a key given to two commands
    // would show up here as 0.
    EXPECT_EQ(triggered, 1) << c.Item;
  }
}

TEST_F(MainWindowTest, F1AloneOpensTheHelpIndex) {
  // Shift+F1 belongs to another command and must not open the help as well. It is tried first,
  // while no help window exists yet.
  Press(Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(form_->HHComp1->Window(), nullptr) << "Shift+F1 is the client-area capture";
  Press(Qt::Key_F1);
  ASSERT_NE(form_->HHComp1->Window(), nullptr);
  EXPECT_TRUE(form_->HHComp1->Window()->isVisible());
  EXPECT_TRUE(form_->HHComp1->Window()->source().toString().endsWith("help/index.html"));
  EXPECT_TRUE(form_->HHComp1->Window()->toPlainText().contains("KOLBRIX"));
  // The window is closed before the menu command runs, so its visibility afterwards is due to that
  // command.
  form_->HHComp1->CloseAll();
  form_->MenuItem("Index1")->trigger();
  EXPECT_TRUE(form_->HHComp1->Window()->isVisible());
  form_->HHComp1->CloseAll();
}

TEST_F(MainWindowTest, QuitQuestionAnsweredNonLeavesTheProgramAsItWas) {
  for (bool rightClick : {true, false}) {
    // Declared inside the loop, so each round starts with an empty caption, which the wait below
    // relies on, and with an empty list of buttons.
    QString caption, text, defaultButton;
    QPoint dialogCentre;
    QStringList buttons;
    TWhenModal answer([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      // Inside the lambda a failed assertion leaves the handler and not the test.
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      text = box->text();
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      // The window manager may place the box after it is shown, so its centre is polled for up to
      // two seconds. Four pixels of combined x and y distance are allowed for frames and rounding.
      WaitFor([&] { return (box->frameGeometry().center() - form_->frameGeometry().center()).manhattanLength() <= 4; },
              2000);
      dialogCentre = box->frameGeometry().center();
      ClickButton(box, "&Non");
    });
    QProcess clicker;
    if (rightClick) {
      // A real click of the X server's pointer.
      const QPoint at = form_->ImageCible->mapToGlobal(QPoint(100, 100));
      // start() returns at once. The click has to arrive while the test is running its event loop
      // in the WaitFor below, so the process must not be waited for here.
      clicker.start("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
    } else
      Press(Qt::Key_X, Qt::AltModifier);
    // The caption is filled in by the handler, so it doubles as the sign that the question has
    // appeared.
    WaitFor([&] { return !caption.isEmpty(); });
    clicker.waitForFinished();
    EXPECT_EQ(caption, "Confirmation");
    EXPECT_EQ(text, "Voulez-vous vraiment quitter le programme ?          ");
    EXPECT_EQ(buttons, QStringList({"&Oui", "&Non"}));
    EXPECT_LE((dialogCentre - form_->frameGeometry().center()).manhattanLength(), 4) << "centred over the window";
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->StatusText(), " ");
  }
}

TEST_F(MainWindowTest, QuitQuestionAnsweredOuiClosesTheWindow) {
  TWhenModal answer([](QWidget* dialog) { ClickButton(dialog, "&Oui"); });
  form_->MenuItem("Quitter1")->trigger();
  EXPECT_FALSE(form_->isVisible());
}

// Sends a wheel step straight to the view and expects it to be swallowed before the view or its
// event filters see it, so that the zoom stays at 100.
TEST_F(MainWindowTest, MouseWheelChangesNothing) {
  int wheelsReachingTheView = 0;
  struct TWheelProbe : QObject {
    int* Count;
    bool eventFilter(QObject*, QEvent* event) override {
      // Returning false lets the event continue, so the probe counts without changing what is
      // tested.
      if (event->type() == QEvent::Wheel) ++*Count;
      return false;
    }
  } probe;
  probe.Count = &wheelsReachingTheView;
  // Qt calls the filter installed last first, so this probe would see the wheel ahead of other
  // filters on the view. A count of zero means that the event was stopped earlier.
  form_->ImageCible->installEventFilter(&probe);
  const QPoint inView = form_->ImageCible->mapTo(form_.get(), QPoint(50, 50));
  QWheelEvent wheel(inView, form_->mapToGlobal(inView), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(form_->ImageCible, &wheel);
  form_->ImageCible->removeEventFilter(&probe);
  EXPECT_EQ(wheelsReachingTheView, 0);
  EXPECT_EQ(form_->ImageCible->ZoomX(), 100);
  EXPECT_EQ(form_->StatusText(), " ");
}

TEST_F(MainWindowTest, OpenDialogShowsAtTheWindowCornerPlusOffsetWithItsSettings) {
  // Moves the window away from its starting place, so that an offset measured from the screen
  // instead of the window's corner would fail.
  form_->move(form_->pos() + QPoint(-40, -25));
  // The condition is never true, so this simply runs the event loop for 100 ms while the move
  // takes effect.
  WaitFor([] { return false; }, 100);
  QPoint offset;
  QString title;
  QStringList filters;
  QString selectedFilter;
  QString folder;
  TWhenModal answer([&](QWidget* dialog) {
    auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(fileDialog, nullptr);
    const QPoint wanted = form_->frameGeometry().topLeft() + QPoint(170, 230);
    // The result of the wait is not checked here: the offset is recorded either way, and the
    // comparison after the command reports the actual value if the dialog never got there.
    WaitFor([&] { return fileDialog->frameGeometry().topLeft() == wanted; }, 2000);
    offset = fileDialog->frameGeometry().topLeft() - form_->frameGeometry().topLeft();
    title = fileDialog->windowTitle();
    filters = fileDialog->nameFilters();
    selectedFilter = fileDialog->selectedNameFilter();
    folder = fileDialog->directory().absolutePath();
    fileDialog->reject();
  });
  // A path is planted so that the last check can show that cancelling clears it.
  form_->FileEdit = "/somewhere/kept.bmp";
  Press(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(offset, QPoint(170, 230));
  EXPECT_EQ(title, " Ouvrir une image ");
  ASSERT_EQ(filters.size(), 12);
  // The toolkit drops the descriptions' leading blank.
  EXPECT_TRUE(filters[0].startsWith("Toutes les images (*.*) (*.bmp *.gif *.jpg")) << filters[0].toStdString();
  EXPECT_TRUE(filters[10].startsWith("Images Tagged Image Files (*.TIF) (*.tif)"));
  EXPECT_TRUE(filters[11].startsWith("Images WebP, AVIF, HEIF et JPEG XL (*.avif *.heic")) << filters[11].toStdString();
  EXPECT_EQ(selectedFilter, "Toutes les images (*.*)");
  EXPECT_EQ(folder, QDir::homePath());
  EXPECT_EQ(form_->FileEdit, "") << "cancelling forgets the file";
}

// Near the screen's bottom right corner the dialogs stay inside the work area, buttons included.
TEST_F(MainWindowTest, FileDialogsStayInsideTheWorkArea) {
  const QRect work = form_->screen()->availableGeometry();
  QTest::qWait(300);  // the window has reached its first place
  // With the usual offset of 170, 230 the dialog would start at 1070, 930, from where it has to be
  // pushed back to fit.
  form_->move(900, 700);
  ASSERT_TRUE(WaitFor([&] { return form_->frameGeometry().topLeft() == QPoint(900, 700); }, 2000));
  form_->FileEdit = TempPath("coin.bmp");
  for (const char* command : {"Ouvriruneimage1", "Enregistrersous2"}) {
    SCOPED_TRACE(command);
    // The second command needs a picture in the document, so one is opened first. That dialog is
    // answered before the handler below exists.
    if (std::string(command) == "Enregistrersous2") OpenThroughDialog(MakePicture("coin.bmp", "xc:red bmp3:"));
    QRect frame;
    TWhenModal answer([&](QWidget* dialog) {
      // Before the window manager frames it, a dialog's frame is its inside, which fits anyway.
      EXPECT_TRUE(WaitFor([&] {
        return dialog->frameGeometry() != dialog->geometry() && work.contains(dialog->frameGeometry());
      })) << "framed inside the work area";
      QTest::qWait(100);  // and stays there
      frame = dialog->frameGeometry();
      static_cast<QDialog*>(dialog)->reject();
    });
    form_->MenuItem(command)->trigger();
    ASSERT_TRUE(answer.Answered());
    EXPECT_TRUE(work.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // Touching the right and bottom limits shows that the dialog was moved no further than needed.
    EXPECT_EQ(frame.right(), work.right()) << "as near the corner as it fits";
    EXPECT_EQ(frame.bottom(), work.bottom());
  }
}

// The open dialog offers every format it names, by extension, after the entry for all of them, and
// then the formats of today in one entry.
TEST_F(MainWindowTest, OpenDialogListsItsTwelveFilters) {
  // Read from the form's own settings, before the toolkit reshapes them, so the leading blanks are
  // still there. The 15 masks of the first entry are the ten single formats followed by the five
  // of the last entry; a format added to one place has to be added to the other.
  const std::vector<std::pair<std::string, std::string>> kFilters = {
      {" Toutes les images (*.*)",
       "*.bmp;*.gif;*.jpg;*.pcd;*.pcx;*.png;*.psd;*.psp;*.tga;*.tif;*.avif;*.heic;*.heif;*.jxl;*.webp"},
      {" Images Bitmaps (*.BMP)", "*.bmp"},
      {" Images Compuserve Graphical (*.GIF)", "*.gif"},
      {" Images File Interchange Format (*.JPG)", "*.jpg"},
      {" Images Kodak Photo CD (*.PCD)", "*.pcd"},
      {" Images Paintbrush (*.PCX)", "*.pcx"},
      {" Images Portable Network Graphic (*.PNG)", "*.png"},
      {" Images Adobe Photoshop (*.PSD)", "*.psd"},
      {" Images Paintshop (*.PSP)", "*.psp"},
      {" Images Truevision (*.TGA)", "*.tga"},
      {" Images Tagged Image Files (*.TIF)", "*.tif"},
      {" Images WebP, AVIF, HEIF et JPEG XL", "*.avif;*.heic;*.heif;*.jxl;*.webp"},
  };
  std::vector<std::pair<std::string, std::string>> filters;
  for (const platform::TFileFilter& filter : form_->OpenDialog1->Filters)
    filters.emplace_back(filter.Description, filter.Masks);
  EXPECT_EQ(filters, kFilters);
}

// Sizes, types and dates of the file list read in French whatever the user's locale, in columns
// wide enough for them.
TEST_F(MainWindowTest, TheOpenDialogListsFilesInFrench) {
  const std::string folder = TempPath("liste");
  // One folder and one file of five bytes give a row for each kind of entry, with a size that is
  // known in advance.
  std::filesystem::create_directories(folder + "/sous-dossier");
  WriteFile(folder + "/cinq.bmp", {1, 2, 3, 4, 5});
  std::map<std::string, std::vector<QString>> rows;
  std::vector<int> tooNarrow;
  TWhenModal answer([&](QWidget* dialog) {
    auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
    // Lists everything, so the rows do not depend on which picture filter is selected.
    fileDialog->setNameFilter(QStringLiteral("*"));
    fileDialog->setDirectory(QString::fromStdString(folder));
    auto* details = fileDialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    QAbstractItemModel* model = details->model();
    const QModelIndex root = details->rootIndex();
    // The file model fills in from the event loop, so the rows are not there as soon as the folder
    // is set. Reading them too early would leave the map short.
    WaitFor([&] { return model->rowCount(root) == 2; });
    for (int row = 0; row < model->rowCount(root); ++row) {
      std::vector<QString> columns;
      for (int column = 0; column < 4; ++column) {
        columns.push_back(model->index(row, column, root).data().toString());
        // Compares the width of the drawn text with the width of its column. Columns that are too
        // small are collected here and reported after the dialog has closed.
        if (details->header()->sectionSize(column) < details->fontMetrics().horizontalAdvance(columns.back()))
          tooNarrow.push_back(column);
      }
      rows[columns[0].toStdString()] = columns;
    }
    static_cast<QDialog*>(fileDialog)->reject();
  });
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows["cinq.bmp"][1], "5 octets");
  EXPECT_EQ(rows["cinq.bmp"][2], "Fichier BMP");
  EXPECT_EQ(rows["sous-dossier"][2], "Dossier");
  const QDateTime written = QFileInfo(QString::fromStdString(folder + "/cinq.bmp")).lastModified();
  EXPECT_EQ(rows["cinq.bmp"][3], written.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(tooNarrow.empty()) << "column " << tooNarrow.front() << " is cut";
}

TEST_F(MainWindowTest, TheToolbarsBevelReachesItsEdgesAndEveryPictureIsDrawn) {
  const QImage panel = form_->GPanel1->grab().toImage();
  const QRgb light = form_->GPanel1->palette().color(QPalette::Light).rgb();
  // Probes the last column and the last row of the panel: a bevel drawn one pixel short would
  // leave another colour there.
  EXPECT_EQ(panel.pixel(panel.width() - 1, 16), light) << "right edge";
  EXPECT_EQ(panel.pixel(500, panel.height() - 1), light) << "bottom edge";
  for (auto* picture : form_->GPanel1->findChildren<widgets::TToolPicture*>()) {
    const QImage drawn = picture->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) colours.insert(drawn.pixel(x, y));
    // A plain picture has one colour, and one with just an outline has two, so a third colour is
    // asked for as proof of a drawn image.
    EXPECT_GT(colours.size(), 2u) << picture->objectName().toStdString() << " is blank";
  }
}

// Every command of the Capture menu carries a picture, and the region capture's picture is a
// frame to drag open, not a few dots.
TEST_F(MainWindowTest, TheCaptureCommandsShowPicturesThatReadAsTheirCommand) {
  for (const char* item : {"Zonecliente1", "Fentreactive1", "Ecran1", "Icnes2", "Barredetches1", "Papierpeint1",
                           "Souris1", "Effacerlacapture1"})
    EXPECT_FALSE(form_->MenuItem(item)->icon().isNull()) << item;
  const QImage zone = form_->ToolPicture("tiaonImageButton7")->grab().toImage();
  int ink = 0;
  QRect inked;
  for (int y = 0; y < zone.height(); ++y)
    for (int x = 0; x < zone.width(); ++x)
      if (qGray(zone.pixel(x, y)) < 128) {
        ++ink;
        inked |= QRect(x, y, 1, 1);
      }
  // For a picture 22 pixels wide the limit is 22 * 2 / 3 = 14. The box shows how far the drawing
  // spreads, and the count of 30 below keeps a few scattered dots from passing.
  EXPECT_GE(inked.width(), zone.width() * 2 / 3) << "spans the picture";
  EXPECT_GE(inked.height(), zone.height() * 2 / 3);
  EXPECT_GE(ink, 30);
}

}  // namespace
}  // namespace kolbrix::test
