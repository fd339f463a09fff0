// The desktop program beside the plainest Qt program: a window's creation to its first paint,
// and a large JPEG's opening to its first paint beside decoding it with libjpeg alone.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/PrincipalForm.h"
#include "app/Startup.h"
#include "formats/FormatRegistration.h"
#include "platform/Application.h"
#include "platform/ProgramWindow.h"
#include "widgets/ImageColorizer.h"

namespace {

// Waits, handling events, until a widget has painted once, and tells when that paint came, from
// the object's making.
class TFirstPaint : public QObject {
 public:
  explicit TFirstPaint(QWidget* widget) {
    widget->installEventFilter(this);
    clock_.start();
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      paintedAt_ = clock_.nsecsElapsed();
    }
    return false;
  }
  void Wait() {
    while (!painted_) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  double Seconds() const { return static_cast<double>(paintedAt_) / 1e9; }

 private:
  QElapsedTimer clock_;
  bool painted_ = false;
  qint64 paintedAt_ = 0;
};

void BM_EmptyQtWindowToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    QWidget window;
    window.resize(1008, 706);
    TFirstPaint paint(&window);
    window.show();
    paint.Wait();
  }
}
BENCHMARK(BM_EmptyQtWindowToFirstPaint)->Unit(benchmark::kMillisecond);

// The program's start-up after its toolkit: its nine windows created as it creates them, to the
// main window's first paint.
void BM_MainWindowToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    kolbrix::app::TProgramWindows windows;
    TFirstPaint paint(windows.PrincipalForm.ImageCible);
    windows.PrincipalForm.show();
    paint.Wait();
  }
}
BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond);

// A 24-megapixel JPEG with a photograph's grain, which costs a decoder as much as a photograph
// does (an enlarged smooth picture decodes much faster), made once.
const std::string& LargeJpeg() {
  static const std::string path = [] {
    const std::string file = "/tmp/kolbrix-bench-24mp-grain.jpg";
    if (std::system(("test -s " + file +
                     " || /usr/bin/convert -size 1500x1000 -seed 1 plasma:fractal -resize 6000x4000! "
                     "-seed 1 -attenuate 0.5 +noise Gaussian -quality 90 " +
                     file)
                        .c_str()) != 0)
      std::abort();
    return file;
  }();
  return path;
}

long PeakMemoryBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

void BM_LibjpegDecode24Mp(benchmark::State& state) {
  const std::string& file = LargeJpeg();
  for (auto _ : state) {
    FILE* in = std::fopen(file.c_str(), "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> pixels(static_cast<size_t>(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = &pixels[static_cast<size_t>(info.output_scanline) * info.output_width * 3];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibjpegDecode24Mp)->Unit(benchmark::kMillisecond);

// Opens the JPEG in the main window, as large as the program's start makes it; first says whether
// the time is to the first paint of the picture, else to the paint after the whole picture is the
// document.
void OpenJpegToPaint(benchmark::State& state, bool first) {
  const std::string& file = LargeJpeg();
  kolbrix::app::TPrincipalForm form;
  kolbrix::platform::SetMainForm(&form);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) state.SkipWithError("the window was not shown");
  for (auto _ : state) {
    TFirstPaint paint(form.ImageCible);
    QElapsedTimer clock;
    clock.start();
    form.OpenDocument(file);
    if (first) {
      paint.Wait();
      state.SetIterationTime(paint.Seconds());
    } else {
      TFirstPaint whole(form.ImageCible);
      whole.Wait();
      state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    form.Nouveau1Click();
    form.ImageCible->PictureOriginal().SetGraphic(nullptr);
    QCoreApplication::processEvents();
  }
  kolbrix::platform::SetMainForm(nullptr);
}

void BM_OpenJpeg24MpToFirstPaint(benchmark::State& state) { OpenJpegToPaint(state, true); }
void BM_OpenJpeg24MpToWholePicture(benchmark::State& state) { OpenJpegToPaint(state, false); }
BENCHMARK(BM_OpenJpeg24MpToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenJpeg24MpToWholePicture)->Unit(benchmark::kMillisecond)->UseManualTime();

constexpr const char* kOpenPeakOption = "--open-peak";

// Run as "kolbrix_gui_bench --open-peak" in a fresh process: opens the JPEG once and prints how
// far the peak resident size rose above the resident size before, as a multiple of the picture's
// raw 24-bit size.
int MeasureOpenPeak() {
  const std::string& file = LargeJpeg();
  kolbrix::app::TPrincipalForm form;
  kolbrix::platform::SetMainForm(&form);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  const long before = ResidentBytes();
  TFirstPaint paint(form.ImageCible);
  form.OpenDocument(file);
  paint.Wait();
  std::printf("%f\n", static_cast<double>(PeakMemoryBytes() - before) / (6000.0 * 4000.0 * 3.0));
  kolbrix::platform::SetMainForm(nullptr);
  return 0;
}

// The peak memory of opening the JPEG to its first paint, measured once in a fresh process of
// this program so that earlier benchmarks and repetitions cannot hide it.
void BM_OpenJpeg24MpPeakMemory(benchmark::State& state) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) state.SkipWithError("no /proc/self/exe");
  double ratio = 0;
  for (auto _ : state) {
    FILE* child = popen((std::string("'") + self + "' " + kOpenPeakOption).c_str(), "r");
    if (!child || std::fscanf(child, "%lf", &ratio) != 1) state.SkipWithError("no measurement");
    if (child) pclose(child);
  }
  state.counters["PeakOverRaw"] = ratio;
}
BENCHMARK(BM_OpenJpeg24MpPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  kolbrix::formats::RegisterFileFormats();
  kolbrix::platform::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("KOLBRIX 1.1"));
  if (argc == 2 && std::string(argv[1]) == kOpenPeakOption) return MeasureOpenPeak();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
