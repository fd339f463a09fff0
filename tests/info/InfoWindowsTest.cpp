/*
 * Drives the four information windows of the main window's menu and checks their captions, layout,
 * values and links. OpenFromMenu triggers a menu item, and its callback inspects the window while
 * the command is still running. Pointer actions go through xdotool to the X server, so their
 * effects arrive later as events and have to be awaited with WaitFor. The fixture owns the windows
 * and hands the main window plain pointers to them, so tests about layout or drawing can also read
 * a window without opening it.
 */
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QToolTip>

#include <cstdlib>
#include <memory>

#include "app/AppTestSupport.h"
#include "info/CommandForm.h"
#include "info/InternetForm.h"
#include "info/ProposForm.h"
#include "sysinfo/ConfigureForm.h"
#include "sysinfo/ConfigureTexts.h"
#include "widgets/BarGauge.h"
#include "widgets/GradientLabel.h"
#include "widgets/LinkLabel.h"
#include "widgets/MultiLineLabel.h"
#include "widgets/TextFader.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::test {

// Keeps the addresses the desktop is asked to open, instead of starting a browser.
class TUrlRecorder : public QObject {
  Q_OBJECT

 public:
  // In order of arrival: the links test clicks one link at a time and then reads the addresses by
  // index.
  QList<QUrl> Opened;

 public slots:
  // QDesktopServices finds this slot by its name, given as the string "Open", so renaming it
  // compiles but breaks the link test. The lookup needs Q_OBJECT and the moc include at the end of
  // the file.
  void Open(const QUrl& url) { Opened << url; }
};

namespace {

// A real click of the X server's pointer at a point of the screen.
void ClickWithX(QPoint at, int button) {
  // The move and the click go in one xdotool call, and execute blocks until it exits. The
  // application has still to process the events by then. Button 1 is the left one, 3 the right
  // one.
  QProcess::execute("xdotool",
                    {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", QString::number(button)});
}

// Moves without pressing, so that hovering can be checked before a click.
void MoveWithX(QPoint at) {
  QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
}

// Whether the X server shows the window, asked in a round trip: when a window opens again
// right after it closed, the toolkit may still hold it active and framed from before, while
// the window manager has yet to map it and a click there reaches the window below.
bool ViewableOnTheServer(const QWidget& window) {
  // Null when Qt does not run on X11. The answer is then false, and the waiting caller reports a
  // failed expectation instead of using a null connection.
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return false;
  xcb_connection_t* connection = x11->connection();
  // An error, such as a window the server no longer knows, gives a null reply, which counts as not
  // viewable.
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window.winId())), nullptr);
  // A mapped window with an unmapped ancestor is unviewable, not viewable, so a window whose frame
  // is not yet mapped does not pass.
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  // xcb allocates the reply with malloc and leaves it to the caller; freeing null does nothing.
  std::free(attributes);
  return viewable;
}

// The main window with the information windows of the Aide menu.
class InfoWindowsTest : public MainWindowTest {
 protected:
  // form_ comes from the base fixture, so the base set-up runs before the pointers are stored in
  // it. Ownership stays with the members below.
  void SetUp() override {
    MainWindowTest::SetUp();
    form_->CommandForm = commandForm_.get();
    form_->ConfigureForm = configureForm_.get();
    form_->InternetForm = internetForm_.get();
    form_->ProposForm = proposForm_.get();
  }

  // Runs the menu item and hands the window it shows to inspect, once the window is centred over
  // the main window, and closes it if inspect did not.
  void OpenFromMenu(const char* item, const std::function<void(QDialog*)>& inspect) {
    // Stays false if the callback never ran or left early at its ASSERT, which returns only from
    // the lambda. The check after the trigger then fails the test.
    bool inspected = false;
    // Must exist before the trigger, which does not return until the window has closed.
    TWhenModal answer([&](QWidget* window) {
      auto* dialog = qobject_cast<QDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)) << item;
      EXPECT_TRUE(WaitFor([&] { return ViewableOnTheServer(*dialog); })) << item << " is on the screen";
      // The two geometries are equal until the window manager adds its frame, and a centre taken
      // before that would ignore the title bar. The distance adds both axes: 1 pixel off in x and
      // 1 in y gives 2 and passes.
      EXPECT_TRUE(WaitFor([&] {
        return dialog->frameGeometry() != dialog->geometry() &&
               (dialog->frameGeometry().center() - form_->frameGeometry().center()).manhattanLength() <= 2;
      })) << item
          << " is centred over the main window";
      inspected = true;
      // An ASSERT that fails in inspect returns only from inspect, so the closing step below is
      // still reached.
      inspect(dialog);
      // Whatever failed, the command returns.
      if (dialog->isVisible()) dialog->close();
    });
    form_->MenuItem(item)->trigger();
    EXPECT_TRUE(inspected) << item;
  }

  // All four windows are built with the fixture, so each test starts with fresh ones, hidden until
  // a menu item shows them.
  std::unique_ptr<info::TCommandForm> commandForm_ = std::make_unique<info::TCommandForm>();
  std::unique_ptr<sysinfo::TConfigureForm> configureForm_ = std::make_unique<sysinfo::TConfigureForm>();
  std::unique_ptr<info::TInternetForm> internetForm_ = std::make_unique<info::TInternetForm>();
  std::unique_ptr<info::TProposForm> proposForm_ = std::make_unique<info::TProposForm>();
};

// A window with an icon is opened twice, once for each way of closing it, which also covers
// opening the same window again.
TEST_F(InfoWindowsTest, EachWindowOpensFromItsMenuItemAndClosesByRightClickOrItsIcon) {
  struct TCase {
    const char* Item;
    const char* Caption;
    QSize Client;
    // Null for a window without a closing icon; the second opening is then skipped.
    widgets::TToolPicture* Icon;
  };
  const TCase cases[] = {
      {"Commandes1", " Commandes", {572, 396}, commandForm_->Image1},
      {"Windows1", " Windows", {572, 396}, configureForm_->Image1},
      {"Internet1", " Internet", {572, 396}, internetForm_->Image1},
      {"Apropos1", " A propos", {401, 235}, nullptr},
  };
  for (const TCase& c : cases) {
    OpenFromMenu(c.Item, [&](QDialog* window) {
      EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.Caption));
      // size() leaves out the frame, so this compares the client area alone.
      EXPECT_EQ(window->size(), c.Client);
      EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
      // A point 20 pixels in from the bottom right corner: (552, 376) in a window of 572 by 396.
      ClickWithX(window->mapToGlobal(QPoint(c.Client.width() - 20, c.Client.height() - 20)), 3);
      EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); })) << c.Item << " closes by a right-click";
    });
    if (!c.Icon) continue;
    OpenFromMenu(c.Item, [&](QDialog* window) {
      EXPECT_EQ(c.Icon->size(), QSize(32, 32));
      ClickWithX(c.Icon->mapToGlobal(QPoint(16, 16)), 1);
      EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); })) << c.Item << " closes by its icon";
    });
  }
}

TEST_F(InfoWindowsTest, CommandsWindowListsTheShortcutsInThreeSections) {
  QStringList headings;
  // The headings are compared in the order findChildren meets them, so this fixes the order of the
  // children, not their places on the screen.
  for (auto* heading : commandForm_->findChildren<widgets::TGradLabel*>()) {
    headings << heading->Caption();
    EXPECT_EQ(heading->size(), QSize(169, 17));
  }
  EXPECT_EQ(headings, QStringList({" Fichier", " Edition", " Capture"}));
  // Keyed by position, so the comparison does not depend on the order in which the columns were
  // created.
  std::map<std::pair<int, int>, QStringList> columns;
  for (auto* column : commandForm_->findChildren<widgets::TLabelExtra*>())
    columns[{column->x(), column->y()}] = column->Lines();
  // Lines are compared exactly, trailing spaces included. The empty line stands in both columns of
  // the second section, which keeps "Ctrl+Z " in the same row as its description.
  const std::map<std::pair<int, int>, QStringList> expected = {
      {{64, 38}, {"Ctrl+N", "Ctrl+O ", "Ctrl+E", "Ctrl+R", "Ctrl+D", "Ctrl+A ", "Alt+X"}},
      {{112, 38},
       {"Nouvelle image", "Ouvrir une image", "Enregistrer la capture", "Enregistrer l' image sous un autre nom",
        "Sauvegarder l' image vers un dossier", "Acquérir une image ", "Quitter le programme"}},
      {{320, 38}, {"Ctrl+X", "Ctrl+C", "Ctrl+V", "", "Ctrl+Z "}},
      {{368, 38},
       {"Couper l' image vers le presse papier", "Copier l' image vers le presse papier",
        "Coller l' image à partir du presse papier", "", "Revenir au dernier fichier ouvert"}},
      {{64, 166}, {"Maj+F1", "Maj+F2", "Maj+F3"}},
      {{112, 166}, {"Capturer la zone cliente", "Capturer la fenêtre active", "Capturer l' écran"}},
  };
  EXPECT_EQ(columns, expected);
  // The sections do not run into each other, each column keeps its width, and no description
  // is cut.
  for (auto* column : commandForm_->findChildren<widgets::TLabelExtra*>()) {
    // A column of the upper sections, at y 38, must end by 140, above the section that starts at
    // 166. A lower one must end within the client height of 396.
    EXPECT_LE(column->geometry().bottom(), column->y() < 140 ? 140 : 396);
    // Shortcut columns, at x 64 and 320, are 41 wide; the descriptions are 185 wide at x 368 and
    // 201 at x 112.
    EXPECT_EQ(column->width(), column->x() == 64 || column->x() == 320 ? 41
                               : column->x() == 368                    ? 185
                                                                       : 201)
        << column->x() << "," << column->y();
    for (const QString& line : column->Lines())
      EXPECT_LE(column->fontMetrics().horizontalAdvance(line), column->width()) << line.toStdString();
  }
}

TEST_F(InfoWindowsTest, MachineWindowHasItsCaptionsInTheirRows) {
  // Keyed by the row's y, since the captions share x 64. Rows are 18 apart within a group and 24
  // between groups, as from 110 to 134.
  std::map<int, QString> captions;
  for (auto* label : configureForm_->findChildren<QLabel*>())
    if (label->x() == 64) captions[label->y()] = label->text();
  const std::map<int, QString> expected = {
      {20, "Nom de l' utilisateur"},
      {38, "Nom de l' ordinateur"},
      {56, "Plateforme"},
      {74, "Version de Windows"},
      {92, "Répertoire de Windows"},
      {110, "Répertoire Système"},
      {134, "Résolution horizontale"},
      {152, "Résolution verticale"},
      {170, "Couleurs"},
      {194, "Espace libre"},
      {212, "Espace disque total"},
      {236, "Processeur"},
      {254, "Vitesse du processeur"},
      {272, "Support MMX"},
      {296, "Mémoire virtuelle"},
      {314, "Mémoire physique totale"},
      {332, "Mémoire disponible"},
      {350, "Mémoire utilisée"},
  };
  EXPECT_EQ(captions, expected);
  for (auto* label : configureForm_->findChildren<QLabel*>())
    if (label->x() == 64) {
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), 128) << "not cut";
    }
  // Both values end at the same right edge: 168 + 209 and 206 + 171 are each 377.
  EXPECT_EQ(configureForm_->LabelBorder3->geometry(), QRect(168, 236, 209, 13));
  EXPECT_EQ(configureForm_->Panel16->geometry(), QRect(206, 254, 171, 13));
  EXPECT_EQ(configureForm_->QProgressBar2->geometry(), QRect(410, 48, 63, 297));
  EXPECT_EQ(configureForm_->QProgressBar1->geometry(), QRect(490, 48, 63, 297));
}

TEST_F(InfoWindowsTest, MachineWindowShowsThisMachinesFacts) {
  OpenFromMenu("Windows1", [&](QDialog*) {
    sysinfo::TConfigureForm& facts = *configureForm_;
    // tr drops the newline that ends the command's output; the panels put a space before the
    // value.
    const std::string user = Output("id -un | tr -d '\\n'"), host = Output("uname -n | tr -d '\\n'");
    EXPECT_EQ(facts.Panel2->text().toStdString(), " " + user);
    EXPECT_EQ(facts.Panel3->text().toStdString(), " " + host);
    EXPECT_EQ(facts.Panel4->text(), " Linux");
    // cut keeps the first two parts of the kernel release: 6.8.0-45 becomes 6.8.
    EXPECT_EQ(facts.Panel10->text().toStdString(), " Version n° " + Output("uname -r | cut -d. -f1,2 | tr -d '\\n'"));
    EXPECT_EQ(facts.Panel9->text(), " /usr");
    EXPECT_EQ(facts.Panel11->text(), " /usr/lib");
    // These three values describe the display the tests run on, so the X server must offer 1280 by
    // 1024 at 24 bits.
    EXPECT_EQ(facts.LabelBorder1->text(), "1280 pixels");
    EXPECT_EQ(facts.LabelBorder2->text(), "1024 pixels");
    EXPECT_EQ(facts.Panel5->text(), " 24 bits");
    // Asks about the folder the window itself measures; tail skips the heading of df. The free
    // space can change between two readings, so only its unit is checked below.
    const std::string total = Output("df -k --output=size '" + facts.Folder() + "' | tail -1 | tr -d ' \\n'");
    EXPECT_EQ(facts.Panel12->text().toStdString(), " " + total + " kilooctets");
    EXPECT_TRUE(facts.Panel13->text().endsWith(" kilooctets"));
    // Shares of 63.4 and 36.6 become 63 and 36, which add up to 99; an exact split gives 100.
    const int shares = facts.QProgressBar1->Position() + facts.QProgressBar2->Position();
    EXPECT_TRUE(shares == 99 || shares == 100) << "each share is truncated";
    EXPECT_EQ(facts.LabelBorder3->text().toStdString(),
              Output("grep -m1 '^model name' /proc/cpuinfo | sed 's/^[^:]*: *//' | tr -d '\\n'"));
    // Run gives 0 when grep finds the flag. The -w option matches whole words, so mmxext alone
    // would not count as mmx.
    EXPECT_EQ(facts.LabelBorder4->text(),
              test::Run("grep -m1 '^flags' /proc/cpuinfo | grep -qw mmx") == 0 ? "Oui" : "Non");
    // The speed arrives after half a second of counting, while the window stays responsive.
    EXPECT_TRUE(WaitFor([&] { return !facts.MeasuringSpeed() && !facts.Panel16->text().isEmpty(); }, 3000));
    // The decimal mark may be a point or a comma, as the locale has it.
    EXPECT_TRUE(QRegularExpression("^ [0-9]+[.,][0-9]{2} MHz$").match(facts.Panel16->text()).hasMatch())
        << facts.Panel16->text().toStdString();
    // The memory figures of the last tick, in the user's locale.
    EXPECT_TRUE(WaitFor([&] { return !facts.Panel6->text().isEmpty(); }, 3000));
    const std::string megabytes = Output("free -b | awk '/^Mem:/ {printf \"%.0f\", $2 / 1048576}'");
    // Drops the grouping marks, the narrow no-break space or the comma, before comparing:
    // 8589934592 bytes give 8192, which may be shown as 8,192.
    EXPECT_EQ(facts.Panel6->text().remove(QChar(0x202f)).remove(',').toStdString(), " " + megabytes + " mégaoctets");
    EXPECT_TRUE(QRegularExpression("^ [0-9]+ %$").match(facts.Panel8->text()).hasMatch());
  });
}

constexpr const char* kLongProcessor = "Intel(R) Core(TM) i7-10510U CPU @ 1.80GHz";
// Put unquoted into a shell command, so it holds no spaces or special characters. Its 54
// characters stay below the 64 that Linux allows for a host name.
constexpr const char* kLongComputer = "poste-de-travail-du-service-comptabilite-batiment-nord";

// A processor and a computer whose names are wider than their places keep their start and their
// end there, the whole name in the tooltip. The test runs itself again in private namespaces of
// its own: a cpuinfo bound over /proc/cpuinfo, and a host name of its own.
TEST_F(InfoWindowsTest, LongProcessorAndComputerNamesKeepTheirStartAndEnd) {
  // Unset in the outer run, which prepares the files and starts the test again, and set in the
  // inner run, which does the checks. Without it each run would start another.
  if (!std::getenv("KOLBRIX_TEST_LONG_NAMES")) {
    if (test::Run("unshare --mount --uts true 2>/dev/null") != 0) GTEST_SKIP() << "no private namespaces here";
    const std::string cpuinfo = TempPath("cpuinfo");
    WriteFile(cpuinfo, {});
    // The flags line lists mmx because the inner run expects "Oui" for it at the end.
    ASSERT_EQ(test::Run("printf 'processor\t: 0\nmodel name\t: %s\nflags\t\t: fpu mmx\n' '" +
                        std::string(kLongProcessor) + "' >'" + cpuinfo + "'"),
              0);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // exec makes the inner run's exit status that of the whole command, and a failed mount or
    // hostname also gives a non-zero one. The mount and the name exist only in the new namespaces
    // and go away with them.
    EXPECT_EQ(test::Run("unshare --mount --uts sh -c 'mount --bind " + cpuinfo + " /proc/cpuinfo && hostname " +
                        kLongComputer + " && KOLBRIX_TEST_LONG_NAMES=1 exec " + self +
                        " --gtest_filter=InfoWindowsTest.LongProcessorAndComputerNamesKeepTheirStartAndEnd'"),
              0);
    return;
  }
  OpenFromMenu("Windows1", [&](QDialog*) {
    const sysinfo::TConfigureForm& facts = *configureForm_;
    EXPECT_EQ(facts.LabelBorder3->geometry(), QRect(168, 236, 209, 13)) << "the label keeps its place";
    for (const auto& [label, whole] : {std::pair{facts.LabelBorder3, QString(kLongProcessor)},
                                       std::pair{facts.Panel3, QStringLiteral(" ") + kLongComputer}}) {
      // text() keeps the whole name; only ShownText() is shortened to the width.
      EXPECT_EQ(label->text(), whole);
      const QString shown = label->ShownText();
      EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width()) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
      // For the processor the start is "Intel(" and the end ".80GHz".
      EXPECT_TRUE(shown.startsWith(whole.left(6))) << shown.toStdString();
      EXPECT_TRUE(shown.endsWith(whole.right(6))) << shown.toStdString();
      // Sent straight to the label, so the test needs neither the pointer nor the hover delay.
      QHelpEvent hover(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
      QCoreApplication::sendEvent(label, &hover);
      EXPECT_TRUE(WaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == whole; }, 3000))
          << "the whole name is the tooltip";
      // Hidden again so that the next label starts without a tooltip.
      QToolTip::hideText();
    }
    EXPECT_EQ(facts.LabelBorder4->ShownText(), QStringLiteral("Oui")) << "a short value is shown whole";
  });
}

TEST_F(InfoWindowsTest, MachineWindowFollowsTheLocaleEverySecond) {
  const char* saved = std::getenv("LC_ALL");
  // Copied, because setenv may invalidate the string getenv returned.
  const std::string previous = saved ? saved : "";
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  // Emptied after the locale is set, with no events handled in between, so the next text must come
  // from a tick under the new locale.
  configureForm_->Panel7->clear();
  EXPECT_TRUE(WaitFor([&] { return !configureForm_->Panel7->text().isEmpty(); }, 3000)) << "the timer runs hidden";
  const QString french = configureForm_->Panel7->text();
  setenv("LC_ALL", "C", 1);
  configureForm_->Panel7->clear();
  EXPECT_TRUE(WaitFor([&] { return !configureForm_->Panel7->text().isEmpty(); }, 3000));
  const QString c = configureForm_->Panel7->text();
  // Puts the variable back for later tests, telling unset from empty. The checks before it are
  // EXPECTs, so a failure does not skip this.
  if (saved)
    setenv("LC_ALL", previous.c_str(), 1);
  else
    unsetenv("LC_ALL");
  // Available memory is above a megabyte, so it is grouped.
  EXPECT_TRUE(french.contains(QChar(0x202f))) << french.toStdString();
  EXPECT_FALSE(c.contains(QChar(0x202f)) || c.contains(','));
  EXPECT_TRUE(c.endsWith(" kilooctets"));
}

TEST_F(InfoWindowsTest, UnreachableFolderShowsMinusOneAndFullFreeGauge) {
  const std::string gone = TempPath("gone");
  // Set before the window opens; with both amounts at -1 the gauges are expected to show 100 and
  // 0.
  configureForm_->SetFolder(gone);
  OpenFromMenu("Windows1", [&](QDialog*) {
    EXPECT_EQ(configureForm_->Panel13->text(), " -1 kilooctets");
    EXPECT_EQ(configureForm_->Panel12->text(), " -1 kilooctets");
    EXPECT_EQ(configureForm_->QProgressBar1->Position(), 100);
    EXPECT_EQ(configureForm_->QProgressBar2->Position(), 0);
  });
}

// A block stands for 100 / 15 of the range, and only whole ones are drawn: 20 gives exactly 3, 25
// gives 3.75 and so 3, and 150 stops at 15.
TEST_F(InfoWindowsTest, GaugesDrawOneRedBlockPerWholeFifteenth) {
  widgets::TQProgressBar& used = *configureForm_->QProgressBar2;
  EXPECT_EQ(used.size(), QSize(63, 297));
  for (const auto& [position, blocks] :
       std::vector<std::pair<int, int>>{{0, 0}, {20, 3}, {25, 3}, {100, 15}, {150, 15}}) {
    used.SetPosition(position);
    // grab renders the widget without showing the window.
    const QImage picture = used.grab().toImage();
    int runs = 0;
    bool inBlock = false;
    for (int y = 0; y < picture.height(); ++y) {
      const QColor pixel = picture.pixelColor(picture.width() / 2, y);
      const bool red = pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90;
      // A block is counted where red follows another colour down the middle column, so blocks must
      // have a gap between them to count separately.
      runs += red && !inBlock;
      inBlock = red;
    }
    EXPECT_EQ(runs, blocks) << position;
  }
}

TEST_F(InfoWindowsTest, LinksOpenTheirAddressThroughTheDesktop) {
  TUrlRecorder recorder;
  // "file" is among the schemes because the last link clicked leads to a local page.
  for (const char* scheme : {"https", "mailto", "file"}) QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
  OpenFromMenu("Internet1", [&](QDialog*) {
    // Guards the indexing below; on failure it leaves only this lambda, and the window is still
    // closed.
    ASSERT_EQ(internetForm_->Links.size(), 4u);
    const int widths[] = {177, 209, 161, 273};
    for (size_t i = 0; i < 4; ++i) {
      widgets::TAsUrlLabel* link = internetForm_->Links[i];
      // Links are 24 pixels apart, so the fourth lies at y 96.
      EXPECT_EQ(link->geometry(), QRect(64, 24 + 24 * static_cast<int>(i), widths[i], 18));
      EXPECT_EQ(link->Caption(), link->Address().toString());
    }
    widgets::TAsUrlLabel* first = internetForm_->Links[0];
    MoveWithX(first->mapToGlobal(QPoint(20, 9)));
    EXPECT_TRUE(WaitFor([&] { return first->Hovered(); }));
    EXPECT_EQ(first->cursor().shape(), Qt::PointingHandCursor);
    ClickWithX(first->mapToGlobal(QPoint(20, 9)), 1);
    EXPECT_TRUE(WaitFor([&] { return recorder.Opened.size() == 1; }));
    EXPECT_EQ(internetForm_->ScrollBox1->geometry(), QRect(424, 8, 145, 378));
    EXPECT_EQ(internetForm_->ScrollBox1->widget()->findChildren<QLabel*>().size(), 8);
  });
  // The recorder carries on from the first window, so the count goes on to 2 and 3. Waiting after
  // each click keeps the mail address before the site's.
  OpenFromMenu("Apropos1", [&](QDialog*) {
    ClickWithX(proposForm_->MailLink->mapToGlobal(QPoint(10, 9)), 1);
    EXPECT_TRUE(WaitFor([&] { return recorder.Opened.size() == 2; }));
    ClickWithX(proposForm_->SiteLink->mapToGlobal(QPoint(10, 9)), 1);
    EXPECT_TRUE(WaitFor([&] { return recorder.Opened.size() == 3; }));
  });
  // The recorder is local, so the handlers are removed before the ASSERT below can leave the test.
  for (const char* scheme : {"https", "mailto", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  ASSERT_EQ(recorder.Opened.size(), 3);
  EXPECT_EQ(recorder.Opened[0], QUrl("https://www.w3.org/TR/png/"));
  EXPECT_EQ(recorder.Opened[1].scheme(), "mailto");
  EXPECT_TRUE(recorder.Opened[2].isLocalFile());
  // The local page must exist on disk, so this test needs the help pages in place.
  EXPECT_TRUE(QFileInfo::exists(recorder.Opened[2].toLocalFile())) << "the help pages are installed";
}

TEST_F(InfoWindowsTest, AboutBoxCyclesItsNineLines) {
  OpenFromMenu("Apropos1", [&](QDialog*) {
    widgets::TTextFader& fader = *proposForm_->TextFader1;
    EXPECT_EQ(fader.Lines().size(), 9);
    EXPECT_EQ(fader.geometry(), QRect(26, 136, 349, 25));
    // Starts from whichever line is showing; the remainder takes the last line, 8, back to 0.
    const int first = fader.CurrentLine();
    EXPECT_TRUE(WaitFor([&] { return fader.CurrentLine() == (first + 1) % 9; }, 2500));
  });
  QStringList texts;
  for (auto* label : proposForm_->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Logiciel développé par le"));
  EXPECT_TRUE(texts.contains("projet KOLBRIX"));
  EXPECT_TRUE(texts.contains("Site Web :"));
  EXPECT_TRUE(texts.contains("E mail :"));
}

}  // namespace
}  // namespace kolbrix::test

#include "InfoWindowsTest.moc"
