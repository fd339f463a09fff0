/*
 * Builds a window of caption and value rows with two disk gauges and fills it by three routes.
 * Each showing reads the machine and screen facts directly, a timer brings the memory figures, and
 * a worker thread counts the processor clock. The worker leaves its result in speedCount_, which
 * is read once the thread has finished, so the labels are touched on the window's own thread only.
 * The worker writes into the form, so the form must outlive it.
 */
#include "sysinfo/ConfigureForm.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <QLabel>
#include <QScreen>
#include <QThread>

#include "sysinfo/ConfigureTexts.h"
#include "sysinfo/LocaleNumbers.h"
#include "widgets/Artwork.h"
#include "widgets/BarGauge.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ThemePictures.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::sysinfo {

namespace {

constexpr int kCaptionLeft = 64;
constexpr int kCaptionWidth = 128;
constexpr int kRowHeight = 13;
constexpr int kProcessorLeft = 168;
constexpr int kProcessorWidth = 209;
constexpr int kGaugeTop = 48;
constexpr QSize kGaugeSize(63, 297);
constexpr int kUsedGaugeLeft = 410;
constexpr int kFreeGaugeLeft = 490;
constexpr std::chrono::milliseconds kSpeedSpan(500);
constexpr int kMemoryPeriod = 1000;

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string CurrentFolder() {
  std::error_code error;
  // The overload with an error code does not throw; on failure the path, and so the folder, is
  // empty.
  return std::filesystem::current_path(error).string();
}

}  // namespace

TConfigureForm::TConfigureForm()
    : TInfoWindow(QStringLiteral(" Windows"), QSize(kClientWidth, kClientHeight)), folder_(CurrentFolder()) {
  setObjectName(QStringLiteral("ConfigureForm"));
  AddPicture(widgets::LensEmblem(256, QColor(0, 0, 128)), QPoint(158, 70));
  Image1 = AddClosingIcon(widgets::ThemePicture(QStringLiteral("computer"), 32), QPoint(12, 12));
  // Rows are 18 pixels apart within a group and 24 between groups, as from 110 to 134.
  Panel2 = AddRow(20, "Nom de l' utilisateur");
  Panel3 = AddRow(38, "Nom de l' ordinateur");
  Panel4 = AddRow(56, "Plateforme");
  Panel10 = AddRow(74, "Version de Windows");
  Panel9 = AddRow(92, "Répertoire de Windows");
  Panel11 = AddRow(110, "Répertoire Système");
  LabelBorder1 = AddRow(134, "Résolution horizontale");
  LabelBorder2 = AddRow(152, "Résolution verticale");
  Panel5 = AddRow(170, "Couleurs");
  Panel13 = AddRow(194, "Espace libre");
  Panel12 = AddRow(212, "Espace disque total");
  // Starts further left to give a long name more room, yet ends at the same right edge as the
  // other values: 168 + 209 = 206 + 171 = 377.
  LabelBorder3 = AddRow(236, "Processeur", kProcessorLeft, kProcessorWidth);
  Panel16 = AddRow(254, "Vitesse du processeur");
  LabelBorder4 = AddRow(272, "Support MMX");
  Panel14 = AddRow(296, "Mémoire virtuelle");
  Panel6 = AddRow(314, "Mémoire physique totale");
  Panel7 = AddRow(332, "Mémoire disponible");
  Panel8 = AddRow(350, "Mémoire utilisée");
  CreateDiskGauges();
  Timer1.setInterval(kMemoryPeriod);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // The first tick comes a full period after this, so the timer leaves the memory rows empty for
  // the first second.
  Timer1.start();
}

TConfigureForm::~TConfigureForm() {
  // The worker holds this and writes speedCount_, and Qt does not allow a running QThread to be
  // destroyed, so closing down waits for the count to end.
  if (speedThread_) speedThread_->wait();
}

widgets::TElidedLabel* TConfigureForm::AddRow(int y, const char* caption, int valueLeft, int valueWidth) {
  AddLabel(QString::fromUtf8(caption), QRect(kCaptionLeft, y, kCaptionWidth, kRowHeight));
  // A long processor, computer or folder name keeps its start and its end in its place.
  auto* value = new widgets::TElidedLabel(this);
  value->setGeometry(valueLeft, y, valueWidth, kRowHeight);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return value;
}

void TConfigureForm::CreateDiskGauges() {
  AddLabel(QStringLiteral("Espace disque"), QRect(410, 20, 145, kRowHeight), Qt::AlignHCenter);
  QProgressBar2 = new widgets::TQProgressBar(this, Qt::red, Qt::red);
  QProgressBar2->setGeometry(QRect(QPoint(kUsedGaugeLeft, kGaugeTop), kGaugeSize));
  QProgressBar1 = new widgets::TQProgressBar(this, Qt::red, Qt::green);
  QProgressBar1->setGeometry(QRect(QPoint(kFreeGaugeLeft, kGaugeTop), kGaugeSize));
  // The captions sit just below the gauges, which end at 48 + 297 = 345.
  AddLabel(QStringLiteral("Occupé"), QRect(kUsedGaugeLeft, 350, kGaugeSize.width(), kRowHeight));
  AddLabel(QStringLiteral("Libre"), QRect(kFreeGaugeLeft, 350, kGaugeSize.width(), kRowHeight));
}

// Qt also sends this event when a minimised window is restored, so the facts are read anew then
// too.
void TConfigureForm::showEvent(QShowEvent* event) {
  TInfoWindow::showEvent(event);
  FormActivate();
}

void TConfigureForm::FormActivate() {
  ShowFacts(CollectMachineFacts(folder_));
  const QScreen* shownOn = screen();
  // Qt gives the geometry in device-independent pixels; the ratio turns it into real ones: 1280 x
  // 720 at 1.5 becomes 1920 x 1080.
  const QSize pixels = shownOn->geometry().size() * shownOn->devicePixelRatio();
  ShowScreen(pixels.width(), pixels.height(), shownOn->depth());
  StartSpeedMeasurement();
}

void TConfigureForm::ShowFacts(const TMachineFacts& facts) {
  Panel2->setText(Text(" " + facts.UserName));
  Panel3->setText(Text(" " + facts.ComputerName));
  // With no platform known, the row keeps the text it had.
  if (!facts.Platform.empty()) Panel4->setText(Text(facts.Platform));
  Panel9->setText(Text(" " + facts.SystemFolder));
  Panel11->setText(Text(" " + facts.LibraryFolder));
  Panel10->setText(Text(VersionText(facts.Version)));
  const TDiskFigures disk = DiskFigures(facts.Disk);
  Panel13->setText(Text(disk.FreeText));
  Panel12->setText(Text(disk.TotalText));
  LabelBorder3->setText(Text(facts.ProcessorName));
  LabelBorder4->setText(facts.Mmx ? QStringLiteral("Oui") : QStringLiteral("Non"));
  QProgressBar1->SetPosition(disk.FreeShare);
  QProgressBar2->SetPosition(disk.UsedShare);
}

void TConfigureForm::ShowScreen(int width, int height, int bitsPerPixel) {
  Panel5->setText(QStringLiteral(" %1 bits").arg(bitsPerPixel));
  LabelBorder1->setText(QStringLiteral("%1 pixels").arg(width));
  LabelBorder2->setText(QStringLiteral("%1 pixels").arg(height));
}

// The half second of counting runs beside the window, which stays responsive meanwhile.
void TConfigureForm::StartSpeedMeasurement() {
  // A showing during a measurement starts no second one, so there is a single writer of
  // speedCount_ at a time.
  if (speedThread_) return;
  // Runs on the worker thread and must not touch a widget; it only stores the count.
  speedThread_ = QThread::create([this] { speedCount_ = sysinfo::CountProcessorClock(kSpeedSpan); });
  speedThread_->setParent(this);
  // With this as the context object, the call is queued to the window's thread, and it is dropped
  // if the form is gone. The signal comes after the worker's function has returned, so speedCount_
  // is complete by then.
  connect(speedThread_, &QThread::finished, this, [this] {
    speedThread_->deleteLater();
    // Cleared so that MeasuringSpeed turns false and the next showing can measure again; the
    // thread object itself is deleted later by the event loop.
    speedThread_ = nullptr;
    ShowSpeed(speedCount_);
  });
  speedThread_->start();
}

void TConfigureForm::ShowSpeed(const sysinfo::TClockCount& count) {
  // The separators are asked for at each update, not kept in the form.
  Panel16->setText(Text(SpeedText(count, sysinfo::NumberSeparators())));
}

void TConfigureForm::Timer1Timer() { ShowMemory(sysinfo::ReadMemoryStatus()); }

void TConfigureForm::ShowMemory(const sysinfo::TMemoryStatus& status) {
  const TMemoryTexts texts = MemoryTexts(status, sysinfo::NumberSeparators());
  Panel6->setText(Text(texts.TotalPhysical));
  Panel7->setText(Text(texts.AvailablePhysical));
  Panel8->setText(Text(texts.Load));
  Panel14->setText(Text(texts.TotalVirtual));
}

}  // namespace kolbrix::sysinfo
