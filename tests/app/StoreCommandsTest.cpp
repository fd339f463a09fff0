#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include <QAbstractItemView>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include "AppTestSupport.h"
#include "app/FolderBrowser.h"
#include "formats/core/Bitmap.h"
#include "widgets/ImageColorizer.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::test {
namespace {

namespace fs = std::filesystem;

const char* const kExtensions[] = {"bmp", "gif", "jpg", "pcx", "png", "tga", "tif", "avif", "webp"};
const char* const kConversionFailed = " La conversion de l' image a échoué !!    ";

// What a dialog showed and how it was answered.
struct TDialogSeen {
  QString Title;
  QString Folder;
  QString FileName;
  QString Filter;
  QStringList Filters;
};

// The question a save dialog asks before it replaces a file.
bool IsQuestion(QWidget* dialog) {
  return qobject_cast<QMessageBox*>(dialog) && dialog->windowTitle() == "Confirmation";
}

// Chooses a filter (1-based) and a file name in the modal save dialog and accepts it.
TDialogSeen SaveAs(QWidget* dialog, int filterIndex, const std::string& fileName) {
  auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
  TDialogSeen seen;
  if (!fileDialog) {
    ADD_FAILURE() << "not a file dialog";
    return seen;
  }
  seen = {fileDialog->windowTitle(),
          fileDialog->directory().absolutePath(),
          {},
          fileDialog->selectedNameFilter(),
          fileDialog->nameFilters()};
  if (!fileDialog->selectedFiles().isEmpty()) seen.FileName = fileDialog->selectedFiles().front();
  fileDialog->selectNameFilter(fileDialog->nameFilters()[filterIndex - 1]);
  fileDialog->selectFile(QString::fromStdString(fileName));
  // A file that exists is replaced.
  TWhenModal replace([](QWidget* box) { ClickButton(box, "&Oui"); }, IsQuestion);
  static_cast<QDialog*>(fileDialog)->accept();
  return seen;
}

// A message box's caption and text, answered with OK.
struct TMessageSeen {
  bool Shown = false;
  QString Caption;
  QString Text;
};

class StoreCommandsTest : public MainWindowTest {
 protected:
  // The user's pictures folder is one of the test's own, so that the Kolbrix folder the save
  // dialog makes there is not made among the real user's pictures.
  void SetUp() override {
    hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    const std::string config = Folder("config");
    const std::string dirs = "XDG_PICTURES_DIR=\"" + PicturesFolder() + "\"\n";
    WriteFile(config + "/user-dirs.dirs", std::vector<uint8_t>(dirs.begin(), dirs.end()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    if (hadConfig_)
      qputenv("XDG_CONFIG_HOME", savedConfig_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  static std::string PicturesFolder() { return TempPath("Mes images"); }

  // A picture of few colours, exact in every format but JPEG.
  std::string Picture(const std::string& name) {
    return MakePicture(name,
                       "-size 48x30 xc:'rgb(10,200,90)' -fill 'rgb(250,20,30)' -draw 'rectangle 5,4,30,20' "
                       "-fill 'rgb(20,40,240)' -draw 'rectangle 25,12,44,27' -type TrueColor bmp3:");
  }

  // The document as a paste leaves it: no file.
  void Paste(const std::string& file) {
    QGuiApplication::clipboard()->setImage(QImage(QString::fromStdString(file)));
    Press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(form_->FileEdit, "");
    ASSERT_NE(form_->ImageCible->Picture().Graphic(), nullptr);
  }

  // Runs a command whose dialog is answered by answer; a message box that follows is read and
  // closed.
  TMessageSeen Answering(const std::function<void()>& command, std::function<void(QWidget*)> answer) {
    TMessageSeen message;
    TWhenModal dialog(std::move(answer), &QFileDialog::staticMetaObject);
    TWhenModal box(
        [&](QWidget* shown) {
          message = {true, shown->windowTitle(), qobject_cast<QMessageBox*>(shown)->text()};
          ClickButton(shown, "OK");
        },
        [](QWidget* shown) { return qobject_cast<QMessageBox*>(shown) && !IsQuestion(shown); });
    command();
    QTest::qWait(20);
    EXPECT_TRUE(dialog.Answered());
    return message;
  }

  // The file holds the source's pixels; a JPEG file is what libjpeg makes of them at quality 80.
  void ExpectWritten(const std::string& source, const std::string& file) {
    if (fs::path(file).extension() == ".jpg") {
      const std::string reference = file + ".cjpeg";
      ASSERT_EQ(test::Run("/usr/bin/convert '" + source + "' ppm:- | cjpeg -dct float -quality 80 -outfile '" +
                          reference + "'"),
                0);
      EXPECT_EQ(ReadFile(file), ReadFile(reference)) << file;
    } else if (fs::path(file).extension() == ".webp" || fs::path(file).extension() == ".avif") {
      // Lossy at quality 80, as JPEG files are: the format and the size are checked.
      const std::vector<uint8_t> bytes = ReadFile(file);
      const std::string brand = fs::path(file).extension() == ".webp" ? "WEBP" : "avif";
      ASSERT_GE(bytes.size(), 12u);
      EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), brand) << file;
      const TRgbImage written = DecodeWithImageMagick(file), original = DecodeWithImageMagick(source);
      EXPECT_EQ(written.Width, original.Width);
      EXPECT_EQ(written.Height, original.Height);
    } else {
      EXPECT_EQ(FirstDifference(DecodeWithImageMagick(source), DecodeWithImageMagick(file)), "") << file;
    }
  }

  static std::string Folder(const std::string& name) {
    const std::string folder = TempPath(name);
    fs::create_directories(folder);
    return folder;
  }

  bool hadConfig_ = false;
  QByteArray savedConfig_;
};

TEST_F(StoreCommandsTest, EnregistrerWritesAPasteInEachFormatOfItsFilter) {
  const std::string source = Picture("capture.bmp");
  Paste(source);
  const std::string status = form_->StatusText();
  const std::string folder = Folder("captures");
  for (int filter = 1; filter <= 9; ++filter) {
    const std::string file = folder + "/capture." + kExtensions[filter - 1];
    TDialogSeen seen;
    Answering([&] { Press(Qt::Key_E, Qt::ControlModifier); },
              [&](QWidget* dialog) { seen = SaveAs(dialog, filter, file); });
    EXPECT_EQ(seen.Title, "Enregistrer la capture");
    EXPECT_EQ(seen.Filter.trimmed(), "Images Bitmaps (*.BMP)") << "the first filter is chosen each time";
    // The seven filters of the first version, then the formats of today by extension.
    ASSERT_EQ(seen.Filters.size(), 9);
    EXPECT_TRUE(seen.Filters[6].startsWith("Images Tagged Image Files (*.TIF)")) << seen.Filters[6].toStdString();
    EXPECT_TRUE(seen.Filters[7].startsWith("Images AVIF (*.AVIF)")) << seen.Filters[7].toStdString();
    EXPECT_TRUE(seen.Filters[8].startsWith("Images WebP (*.WEBP)")) << seen.Filters[8].toStdString();
    ExpectWritten(source, file);
  }
  EXPECT_EQ(form_->FileEdit, "") << "a saved capture still has no file";
  EXPECT_EQ(form_->StatusText(), status);
}

TEST_F(StoreCommandsTest, TheFilterAndNotTheExtensionChoosesTheFormat) {
  Paste(Picture("filtre.bmp"));
  const std::string file = Folder("filtre") + "/photo.bmp";
  Answering([&] { form_->ToolPicture("Image12")->OnClick(); }, [&](QWidget* dialog) { SaveAs(dialog, 2, file); });
  EXPECT_EQ(Output("/usr/bin/identify -format '%m' '" + file + "'"), "GIF");
}

TEST_F(StoreCommandsTest, TheSaveDialogStartsInTheKolbrixFolderOfThePicturesFolder) {
  const std::string pictures = PicturesFolder();
  fs::remove_all(pictures);
  Paste(Picture("dossier.bmp"));
  TDialogSeen seen;
  Answering([&] { Press(Qt::Key_E, Qt::ControlModifier); },
            [&](QWidget* dialog) { seen = SaveAs(dialog, 1, pictures + "/Kolbrix/a.bmp"); });
  EXPECT_EQ(seen.Folder.toStdString(), pictures + "/Kolbrix") << "made when it is missing";
  EXPECT_TRUE(fs::is_regular_file(pictures + "/Kolbrix/a.bmp"));
}

// Also from a GIF, which the window keeps in its 8-bit pixels.
TEST_F(StoreCommandsTest, EnregistrerSousWritesTheOpenedNameWithTheFiltersExtensionInTheChosenFolder) {
  const std::string bmp = Picture("plage.bmp"), gif = TempPath("plage.gif");
  ASSERT_EQ(test::Run("/usr/bin/convert '" + bmp + "' '" + gif + "'"), 0);
  for (const std::string& opened : {bmp, gif}) {
    SCOPED_TRACE(opened);
    OpenThroughDialog(opened);
    const std::string status = form_->StatusText();
    const std::string folder = Folder("export" + fs::path(opened).extension().string());
    for (int filter = 1; filter <= 7; ++filter) {
      TDialogSeen seen;
      const TMessageSeen message =
          Answering([&] { Press(Qt::Key_R, Qt::ControlModifier); },
                    [&](QWidget* dialog) { seen = SaveAs(dialog, filter, folder + "/x.png"); });
      EXPECT_FALSE(message.Shown) << message.Text.toStdString();
      EXPECT_EQ(seen.Title, "Enregistrer l' image sous");
      EXPECT_EQ(seen.Folder.toStdString(), fs::path(opened).parent_path().string());
      EXPECT_EQ(seen.FileName.toStdString(), opened);
      ExpectWritten(opened, folder + "/plage." + kExtensions[filter - 1]);
    }
    EXPECT_FALSE(fs::exists(folder + "/x.png")) << "the name typed is not used";
    EXPECT_EQ(form_->FileEdit, opened);
    EXPECT_EQ(form_->StatusText(), status);
  }
}

// The opened file, preselected in the save dialog, shows in its preview pane at once.
TEST_F(StoreCommandsTest, TheSaveDialogPreviewsThePreselectedFile) {
  OpenThroughDialog(Picture("apercu.bmp"));
  bool previewed = false;
  TWhenModal dialog(
      [&](QWidget* shown) {
        for (auto* label : shown->findChildren<QLabel*>())
          previewed = previewed || (!label->pixmap().isNull() && label->size() == QSize(160, 160));
        static_cast<QDialog*>(shown)->reject();
      },
      &QFileDialog::staticMetaObject);
  Press(Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(dialog.Answered());
  EXPECT_TRUE(previewed);
}

// A file too large to preview still tells its size, read from its header.
TEST_F(StoreCommandsTest, TheSaveDialogTellsTheSizeOfAFileTooLargeToPreview) {
  OpenThroughDialog(MakePicture("grande.bmp", "-size 3000x4000 xc:orange bmp3:"));  // 36 MB
  QStringList texts;
  bool previewed = false;
  TWhenModal dialog(
      [&](QWidget* shown) {
        for (auto* label : shown->findChildren<QLabel*>()) {
          texts << label->text();
          previewed = previewed || (!label->pixmap().isNull() && label->size() == QSize(160, 160));
        }
        static_cast<QDialog*>(shown)->reject();
      },
      &QFileDialog::staticMetaObject);
  Press(Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(dialog.Answered());
  EXPECT_FALSE(previewed);
  EXPECT_TRUE(texts.contains(QStringLiteral("3000 x 4000"))) << texts.join(QStringLiteral(" | ")).toStdString();
}

// What a save dialog asked before it took a file, answered with answer; the dialog is cancelled
// when it stays open.
struct TReplaceSeen {
  QString Question;
  bool DialogStayedOpen = false;
};

TReplaceSeen SaveAsAnsweringReplace(QWidget* dialog, int filterIndex, const std::string& fileName,
                                    const QString& answer) {
  TReplaceSeen seen;
  auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
  if (!fileDialog) {
    ADD_FAILURE() << "not a file dialog";
    return seen;
  }
  fileDialog->selectNameFilter(fileDialog->nameFilters()[filterIndex - 1]);
  fileDialog->selectFile(QString::fromStdString(fileName));
  TWhenModal question(
      [&](QWidget* box) {
        seen.Question = qobject_cast<QMessageBox*>(box)->text();
        ClickButton(box, answer);
      },
      IsQuestion);
  static_cast<QDialog*>(fileDialog)->accept();
  seen.DialogStayedOpen = fileDialog->isVisible();
  if (seen.DialogStayedOpen) static_cast<QDialog*>(fileDialog)->reject();
  return seen;
}

// Both save commands ask before they replace a file, about the file they would write: "Non"
// writes nothing and leaves the dialog open, "Oui" replaces the file.
TEST_F(StoreCommandsTest, ReplacingAFileAsksFirstAndNonWritesNothing) {
  const std::string opened = Picture("photo.bmp");
  const std::vector<uint8_t> original = ReadFile(opened);
  OpenThroughDialog(opened);
  form_->ImageCible->SetPicInvert(true);
  const QString question = "Le fichier photo.bmp existe déjà. Voulez-vous le remplacer ?";
  TReplaceSeen seen;
  // The BMP filter preselected in the file's own folder, as Return would take it.
  Answering([&] { Press(Qt::Key_R, Qt::ControlModifier); },
            [&](QWidget* dialog) { seen = SaveAsAnsweringReplace(dialog, 1, opened, "&Non"); });
  EXPECT_EQ(seen.Question, question);
  EXPECT_TRUE(seen.DialogStayedOpen);
  EXPECT_EQ(ReadFile(opened), original) << "Non writes nothing";
  // The name typed is not what is written, so it is not what is asked about.
  const std::string typed = fs::path(opened).parent_path() / "autre.bmp";
  WriteFile(typed, {1, 2, 3});
  Answering([&] { Press(Qt::Key_R, Qt::ControlModifier); },
            [&](QWidget* dialog) { seen = SaveAsAnsweringReplace(dialog, 1, typed, "&Non"); });
  EXPECT_EQ(seen.Question, question);
  EXPECT_EQ(ReadFile(typed), std::vector<uint8_t>({1, 2, 3}));
  Answering([&] { Press(Qt::Key_R, Qt::ControlModifier); },
            [&](QWidget* dialog) { seen = SaveAsAnsweringReplace(dialog, 1, opened, "&Oui"); });
  EXPECT_FALSE(seen.DialogStayedOpen);
  EXPECT_EQ(DecodeWithImageMagick(opened), WorkingPixels()) << "Oui replaces the file";

  // A new file is written without a question.
  Paste(opened);
  const std::string capture = Folder("remplacer") + "/capture.png";
  Answering([&] { Press(Qt::Key_E, Qt::ControlModifier); },
            [&](QWidget* dialog) { seen = SaveAsAnsweringReplace(dialog, 5, capture, "&Non"); });
  EXPECT_EQ(seen.Question, "");
  const std::vector<uint8_t> first = ReadFile(capture);
  form_->ImageCible->SetPicInvert(false);
  Answering([&] { Press(Qt::Key_E, Qt::ControlModifier); },
            [&](QWidget* dialog) { seen = SaveAsAnsweringReplace(dialog, 5, capture, "&Non"); });
  EXPECT_EQ(seen.Question, "Le fichier capture.png existe déjà. Voulez-vous le remplacer ?");
  EXPECT_EQ(ReadFile(capture), first);
}

TEST_F(StoreCommandsTest, TheTiffBranchTakesOnlyBitmaps) {
  const std::string opened = MakePicture("photo.jpg", "-seed 3 -size 40x30 plasma:fractal -quality 90");
  const std::string folder = Folder("tiff");
  OpenThroughDialog(opened);
  TMessageSeen message = Answering([&] { Press(Qt::Key_R, Qt::ControlModifier); },
                                   [&](QWidget* dialog) { SaveAs(dialog, 7, folder + "/"); });
  EXPECT_FALSE(message.Shown);
  EXPECT_EQ(DecodeWithImageMagick(folder + "/photo.tif"), WorkingPixels());

  fs::remove(folder + "/photo.tif");
  Press(Qt::Key_Z, Qt::ControlModifier);  // Undo: the picture is the JPEG image itself
  message = Answering([&] { Press(Qt::Key_R, Qt::ControlModifier); },
                      [&](QWidget* dialog) { SaveAs(dialog, 7, folder + "/"); });
  EXPECT_TRUE(message.Shown);
  EXPECT_EQ(message.Caption, "KOLBRIX 1.1");
  EXPECT_EQ(message.Text.toStdString(), kConversionFailed);
  EXPECT_FALSE(fs::exists(folder + "/photo.tif"));
}

TEST_F(StoreCommandsTest, EachSaveCommandIgnoresTheOtherKindOfDocument) {
  const std::string file = Picture("rien.bmp");
  OpenThroughDialog(file);
  TWhenModal any([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  Press(Qt::Key_E, Qt::ControlModifier);
  QTest::qWait(30);
  EXPECT_FALSE(any.Answered()) << "Enregistrer after Open";
  Paste(file);
  Press(Qt::Key_R, Qt::ControlModifier);
  QTest::qWait(30);
  EXPECT_FALSE(any.Answered()) << "Enregistrer sous after a paste";
  Press(Qt::Key_N, Qt::ControlModifier);
  form_->FileEdit = file;
  Press(Qt::Key_R, Qt::ControlModifier);
  QTest::qWait(30);
  EXPECT_FALSE(any.Answered()) << "nothing to save";
}

// The folder browser is answered by choosing a folder; with a frame, once the window manager has
// framed it and it has reached the place placed accepts, and its frame then.
std::function<void(QWidget*)> ChooseFolder(const std::string& folder, QRect* frame = nullptr,
                                           std::function<bool(const QRect&)> placed = nullptr) {
  return [folder, frame, placed](QWidget* dialog) {
    auto* browser = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(browser, nullptr);
    if (frame) {
      EXPECT_TRUE(WaitFor([&] {
        return browser->frameGeometry() != browser->geometry() && (!placed || placed(browser->frameGeometry()));
      })) << "framed and placed";
      *frame = browser->frameGeometry();
    }
    browser->setDirectory(QString::fromStdString(folder));
    static_cast<QDialog*>(browser)->accept();
  };
}

TEST_F(StoreCommandsTest, SauvegarderCopiesTheOpenedFileIntoTheChosenFolder) {
  const std::string file = Picture("copie.bmp");
  OpenThroughDialog(file);
  const std::string folder = Folder("copies");
  WriteFile(folder + "/copie.bmp", {'a', 'n', 'c', 'i', 'e', 'n'});
  // Centred over the main window, as the screen's work area allows.
  const QRect main = form_->frameGeometry();
  const QRect work = form_->screen()->availableGeometry();
  const auto centred = [&](const QRect& frame) {
    const formats::TPoint expected = app::BrowserPosition(
        app::PackedCentre({main.x(), main.y(), main.x() + main.width(), main.y() + main.height()}), frame.width(),
        frame.height(), {work.x(), work.y(), work.x() + work.width(), work.y() + work.height()});
    return QPoint(expected.X, expected.Y);
  };
  QRect browser;
  TMessageSeen message =
      Answering([&] { Press(Qt::Key_D, Qt::ControlModifier); },
                ChooseFolder(folder, &browser, [&](const QRect& frame) { return frame.topLeft() == centred(frame); }));
  EXPECT_TRUE(message.Shown);
  EXPECT_EQ(message.Caption, "Information");
  EXPECT_EQ(message.Text.toStdString(), "Le fichier copie.bmp a été copié avec succès !          ");
  EXPECT_EQ(ReadFile(folder + "/copie.bmp"), ReadFile(file)) << "the file there was replaced";
  EXPECT_EQ(browser.topLeft(), centred(browser));

  // A capture has no file to copy: nothing is said.
  Paste(file);
  message = Answering([&] { Press(Qt::Key_D, Qt::ControlModifier); }, ChooseFolder(Folder("vide")));
  EXPECT_FALSE(message.Shown);
  EXPECT_TRUE(fs::is_empty(TempPath("vide")));
}

TEST_F(StoreCommandsTest, TheFolderBrowserIsPushedInsideTheWorkArea) {
  OpenThroughDialog(Picture("coin.bmp"));
  form_->move(form_->screen()->availableGeometry().bottomRight() - QPoint(300, 200));
  ASSERT_TRUE(WaitFor([&] { return form_->frameGeometry().right() > 1200; }));
  QRect browser;
  const QRect work = form_->screen()->availableGeometry();
  Answering([&] { form_->MenuItem("Sauvegarderlimage1")->trigger(); },
            ChooseFolder(Folder("coin"), &browser, [&](const QRect& frame) { return work.contains(frame); }));
  EXPECT_EQ(browser.right(), work.right());
  EXPECT_EQ(browser.bottom(), work.bottom());
}

// The browser's side panel shows each place's name whole.
TEST_F(StoreCommandsTest, TheFolderBrowsersPlacesShowTheirWholeNames) {
  OpenThroughDialog(Picture("lieux.bmp"));
  QStringList cut;
  Answering([&] { form_->MenuItem("Sauvegarderlimage1")->trigger(); },
            [&](QWidget* dialog) {
              auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
              ASSERT_NE(places, nullptr);
              QTest::qWait(100);  // laid out
              for (int row = 0; row < places->model()->rowCount(); ++row) {
                const QModelIndex index = places->model()->index(row, 0);
                const int text = places->fontMetrics().horizontalAdvance(index.data().toString());
                if (places->viewport()->width() < text + places->iconSize().width() + 8) cut << index.data().toString();
              }
              static_cast<QDialog*>(dialog)->reject();
            });
  EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
}

// A folder on a small file system of its own, mounted for the test when the system lets it.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(const std::string& path) : path_(path) {
    fs::create_directories(path);
    mounted_ = test::Run("mount -t tmpfs -o size=256k tmpfs '" + path + "' 2>/dev/null") == 0;
  }
  ~TSmallFileSystem() {
    if (mounted_) test::Run("umount '" + path_ + "'");
    chmod(path_.c_str(), 0755);  // so that the test's folder can be removed
  }
  bool Mounted() const { return mounted_; }
  void Fill() { test::Run("dd if=/dev/zero of='" + path_ + "/plein' bs=4k 2>/dev/null"); }
  // Writes are refused from now on: a read-only mount for root, whom permissions do not stop.
  bool MakeReadOnly() {
    if (geteuid() != 0) return chmod(path_.c_str(), 0555) == 0;
    return mounted_ && test::Run("mount -o remount,ro '" + path_ + "'") == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A disk that fills up, in a small file system of its own: the error's own report.
TEST_F(StoreCommandsTest, EnregistrerOntoAFullDiskKeepsThePreviousFileAndSaysSo) {
  const std::string folder = TempPath("plein");
  TSmallFileSystem full(folder);
  if (!full.Mounted()) GTEST_SKIP() << "this system does not let the test mount a file system";
  const std::vector<uint8_t> previous = {'a', 'v', 'a', 'n', 't'};
  WriteFile(folder + "/capture.bmp", previous);
  full.Fill();
  Paste(MakePicture("grand.bmp", "-size 300x300 plasma: -type TrueColor bmp3:"));
  const TMessageSeen message = Answering([&] { Press(Qt::Key_E, Qt::ControlModifier); },
                                         [&](QWidget* dialog) { SaveAs(dialog, 1, folder + "/capture.bmp"); });
  EXPECT_TRUE(message.Shown);
  EXPECT_EQ(message.Caption, "KOLBRIX 1.1");
  EXPECT_FALSE(message.Text.isEmpty());
  EXPECT_EQ(ReadFile(folder + "/capture.bmp"), previous);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"capture.bmp", "plein"})) << "nothing half written stays behind";
}

// A folder the user may not write into: the conversion message.
TEST_F(StoreCommandsTest, EnregistrerSousIntoAReadOnlyFolderKeepsThePreviousFileAndSaysSo) {
  const std::string folder = TempPath("lecture");
  TSmallFileSystem readOnly(folder);
  const std::vector<uint8_t> previous = {'a', 'v', 'a', 'n', 't'};
  WriteFile(folder + "/grand.png", previous);
  if (!readOnly.MakeReadOnly()) GTEST_SKIP() << "this system does not let the test make a folder read-only";
  OpenThroughDialog(MakePicture("grand.bmp", "-size 300x300 plasma: -type TrueColor bmp3:"));
  const TMessageSeen message = Answering([&] { Press(Qt::Key_R, Qt::ControlModifier); },
                                         [&](QWidget* dialog) { SaveAs(dialog, 5, folder + "/grand.png"); });
  EXPECT_EQ(message.Text.toStdString(), kConversionFailed);
  EXPECT_EQ(ReadFile(folder + "/grand.png"), previous);
}

TEST_F(StoreCommandsTest, ToolbarTurnsAndMirrorsChangeOnlyTheWorkingPicture) {
  const std::string file = MakePicture("tour.bmp", "-seed 4 -size 37x21 plasma:fractal -type TrueColor bmp3:");
  OpenThroughDialog(file);
  const std::string status = form_->StatusText();
  const TRgbImage original = WorkingPixels();
  struct TCase {
    const char* Picture;
    const char* Magick;
  };
  for (const TCase& c : {TCase{"Image10", "-rotate 90"}, TCase{"Image9", "-rotate -90"},
                         TCase{"tiaonImageButton2", "-flop"}, TCase{"tiaonImageButton1", "-flip"}}) {
    Press(Qt::Key_Z, Qt::ControlModifier);
    QTest::mouseClick(form_->ToolPicture(c.Picture), Qt::LeftButton);
    EXPECT_EQ(FirstDifference(DecodeWithImageMagick(file, c.Magick), WorkingPixels()), "") << c.Picture;
    EXPECT_EQ(form_->StatusText(), status) << c.Picture;
    EXPECT_EQ(form_->FileEdit, file);
    EXPECT_EQ(form_->ImageCible->PictureOriginal().Width(), 37) << "the original is not turned";
  }
  // A new derivation from the original forgets the turn.
  form_->MenuItem("Niveauxdegris1")->trigger();
  EXPECT_EQ(form_->ImageCible->Picture().Width(), 37);
  EXPECT_EQ(form_->ImageCible->Picture().Height(), 21);
}

}  // namespace
}  // namespace kolbrix::test
