/*
 * Covers the two ways a file reaches the window without the open dialog: a name passed to
 * OpenHandedFile and a drop from the desktop. Both must end in the same path, status line and
 * picture as the Open command.
 */
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "AppTestSupport.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {
namespace {

using HandedFilesTest = MainWindowTest;

TEST_F(HandedFilesTest, AFileNamedAtStartOpensAsTheOpenCommandOpensIt) {
  const std::string file = MakePicture("nomme.bmp", "-size 30x20 gradient:red-blue -type TrueColor bmp3:");
  const QString saved = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(TempDir()));
  form_->OpenHandedFile("nomme.bmp");  // as given on the command line, relative to where it started
  // Restored before the first check, so that a failure cannot leave later tests in the temporary
  // folder. FileEdit must still hold the full path, because Undo reads it after the folder has
  // changed back.
  QDir::setCurrent(saved);
  EXPECT_EQ(form_->FileEdit, file);
  EXPECT_EQ(form_->StatusText(), file + " | 30 x 20 pixels");
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(file), WorkingPixels()), "");
  Press(Qt::Key_N, Qt::ControlModifier);
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(file), WorkingPixels()), "") << "Undo brings it back";
}

// The events the desktop sends when something is dragged over the window and dropped.
bool Drop(QWidget& window, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  // A desktop sends no drop after a refused enter, so the helper stops here and reports false.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(500, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

TEST_F(HandedFilesTest, AFileDroppedOnTheWindowOpens) {
  const std::string file = MakePicture("lache.bmp", "-size 12x8 xc:orange bmp3:");
  EXPECT_FALSE(Drop(*form_, {QUrl(QStringLiteral("https://exemple.fr/image.png"))})) << "only local files";
  EXPECT_FALSE(Drop(*form_, {QUrl::fromLocalFile(QString::fromStdString(TempDir()))})) << "not a folder";
  // Proves that the two refused drops left the document empty before the accepted one.
  EXPECT_EQ(form_->ImageCible->Picture().Graphic(), nullptr);
  ASSERT_TRUE(Drop(*form_, {QUrl::fromLocalFile(QString::fromStdString(file))}));
  EXPECT_EQ(form_->FileEdit, file);
  EXPECT_EQ(form_->StatusText(), file + " | 12 x 8 pixels");
}

}  // namespace
}  // namespace kolbrix::test
