/*
 * Shows Qt's own folder dialog centred over a given rectangle. BrowseForFolderCentred packs the
 * rectangle's centre before the dialog opens, and once the frame's size is known BrowserPosition
 * turns that centre into a top left corner, one coordinate at a time through Place. FitPlaces then
 * widens the side panel from a zero timer.
 */
#include "app/FolderBrowser.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include "platform/FrenchFileList.h"
#include "platform/ProgramWindow.h"
#include "platform/WindowPlacement.h"

namespace kolbrix::app {

using formats::TPoint;
using formats::TRect;

namespace {

// The cast brings back the sign: 0xFFFF is -1, a centre just left of or above the origin.
int16_t Low16(uint32_t value) { return static_cast<int16_t>(value & 0xFFFF); }
int16_t High16(uint32_t value) { return static_cast<int16_t>(value >> 16); }

// One coordinate of the browser: centred in 16 bits, then kept between 0 and the far edge.
int Place(int16_t centre, int length, int farEdge) {
  // With a length of 400 and a far edge of 1920, a centre of 100 gives -100, moved to 0, and a
  // centre of 1800 gives 1600, whose end at 2000 passes the edge, so 1520.
  const int position = static_cast<int16_t>(centre - length / 2);
  if (position < 0) return 0;
  if (position + length > farEdge) return farEdge - length;
  return position;
}

TRect WorkArea() {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  return formats::Bounds(area.x(), area.y(), area.width(), area.height());
}

// Room beside a place's picture and name: the item's own margins and the panel's.
constexpr int kPlaceMargins = 24;

// Widens the browser's side panel of places so that each name shows whole ("Ordinateur", the
// user's name), the folder list keeping the rest.
void FitPlaces(QFileDialog& browser) {
  // These are the object names Qt gives the parts of its own dialog. Should either be absent, the
  // panel keeps its width.
  auto* places = browser.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
  auto* splitter = browser.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (!places || !splitter || splitter->count() < 2) return;
  int widest = 0;
  for (int row = 0; row < places->model()->rowCount(); ++row) {
    const QModelIndex index = places->model()->index(row, 0);
    widest = std::max(widest, places->fontMetrics().horizontalAdvance(index.data().toString()));
  }
  const int needed = widest + places->iconSize().width() + places->frameWidth() * 2 + kPlaceMargins;
  const QList<int> sizes = splitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // Only ever widens the panel, and only when something is left for the folder list; the sum of
  // the two sizes stays the same.
  if (sizes.value(0) < needed && total > needed) splitter->setSizes({needed, total - needed});
}

}  // namespace

uint32_t PackedCentre(const TRect& bounds) {
  const int x = (bounds.Right - bounds.Left) / 2 + bounds.Left;
  const int y = (bounds.Bottom - bounds.Top) / 2 + bounds.Top;
  // Each half goes through uint16_t first: a negative x widened directly would fill the upper half
  // with ones and spoil y.
  return static_cast<uint32_t>(static_cast<uint16_t>(x)) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
}

TPoint BrowserPosition(uint32_t packedCentre, int width, int height, const TRect& workArea) {
  return {Place(Low16(packedCentre), width, workArea.Right), Place(High16(packedCentre), height, workArea.Bottom)};
}

bool BrowseForFolderCentred(const std::string& title, const TRect& bounds, std::string& folder) {
  folder.clear();
  QFileDialog browser(platform::MainForm());
  browser.setWindowTitle(QString::fromStdString(title));
  browser.setOption(QFileDialog::DontUseNativeDialog);
  browser.setOption(QFileDialog::ShowDirsOnly);
  browser.setFileMode(QFileDialog::Directory);
  browser.setDirectory(QDir::home());
  platform::ListFilesInFrench(browser);
  const uint32_t centre = PackedCentre(bounds);
  // The position depends on the frame's size, so it is computed in this callback and not here.
  platform::PlaceOnShow(browser, [centre](const QRect& frame) {
    const TPoint position = BrowserPosition(centre, frame.width(), frame.height(), WorkArea());
    return QPoint(position.X, position.Y);
  });
  // The timer fires once exec runs its event loop, when the splitter has real sizes to read.
  QTimer::singleShot(0, &browser, [&browser] { FitPlaces(browser); });
  if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty()) return false;
  folder = browser.selectedFiles().front().toStdString();
  return !folder.empty();
}

}  // namespace kolbrix::app
