// What a file holds, for 200 files of mixed formats and sizes from 16 x 12 to 24 megapixels:
// kolbrix-convert --info beside ImageMagick's identify -ping, each as one whole process over them
// all, and as one process per file (start-up included each time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "ProcessPeers.h"

namespace kolbrix::bench {
namespace {

constexpr int kFiles = 200;

const char* const kSizes[] = {"16x12", "96x64", "640x480", "1600x1200", "4000x3000", "6000x4000"};
constexpr int kSizeCount = static_cast<int>(std::size(kSizes));

// The formats of the files, each with ImageMagick's options and the largest size made of it
// (encoders that take minutes at 24 megapixels stay smaller; icons stop at 256 x 256, and a
// Photo CD holds its Base image whatever the picture).
const struct {
  const char* Name;
  const char* Extension;
  const char* Options;
  int LargestSize;
} kFormats[] = {
    {"png", "png", "", kSizeCount - 1},
    {"jpeg", "jpg", "-quality 85", kSizeCount - 1},
    {"bmp", "bmp", "", kSizeCount - 1},
    {"lzw", "tif", "-compress lzw", kSizeCount - 1},
    {"deflate", "tif", "-compress zip", kSizeCount - 1},
    {"gif", "gif", "", 3},
    {"pcx", "pcx", "", kSizeCount - 1},
    {"targa", "tga", "-compress rle", kSizeCount - 1},
    {"sgi", "sgi", "", kSizeCount - 1},
    {"psd", "psd", "", kSizeCount - 1},
    {"ppm", "ppm", "", kSizeCount - 1},
    {"pgm", "pgm", "-colorspace gray", kSizeCount - 1},
    {"webp", "webp", "-quality 80", kSizeCount - 1},
    {"icon", "ico", "", 1},
    {"photocd", "pcd", "", 0},
};
constexpr int kFormatCount = static_cast<int>(std::size(kFormats));

// The folder of files and their names as one shell argument list, made once: file i is of format
// i mod the formats, at the sizes in turn.
struct TInfoFiles {
  TBenchFolder Folder{"info"};
  std::string Names;

  TInfoFiles() {
    for (int i = 0; i < kFiles; ++i) {
      const auto& format = kFormats[i % kFormatCount];
      const int size = std::min((i / kFormatCount) % kSizeCount, format.LargestSize);
      const std::string seed =
          Folder.File(std::string("seed-") + format.Name + "-" + kSizes[size] + "." + format.Extension);
      MakeOnce(seed, "/usr/bin/convert " + Picture(size) + " " + format.Options + " " + seed);
      const std::string name = Folder.File("picture" + std::to_string(i) + "." + format.Extension);
      RunShell("ln -f " + seed + " " + name);
      Names += " " + name;
    }
  }

  // A photograph-like picture of one of the sizes.
  std::string Picture(int size) {
    const std::string picture = Folder.File(std::string("source-") + kSizes[size] + ".ppm");
    MakeOnce(picture, "/usr/bin/convert -seed 7 -size 400x300 plasma:fractal -resize " + std::string(kSizes[size]) +
                          "! -depth 8 " + picture);
    return picture;
  }

 private:
  void MakeOnce(const std::string& file, const std::string& command) {
    if (made_.insert(file).second) RunShell(command);
  }

  std::set<std::string> made_;
};

const TInfoFiles& Files() {
  static const auto files = std::make_unique<TInfoFiles>();
  return *files;
}

// One process for each file, as a shell loop starts them.
std::string EachFile(const std::string& command) {
  return "for f in" + Files().Names + "; do " + command + " \"$f\" >/dev/null; done";
}

void BM_ProcessKolbrixInfo200Files(benchmark::State& state) {
  TimeProcess(state, KolbrixConvert() + " --info" + Files().Names + " >/dev/null", kFiles);
}
void BM_ProcessIdentifyPing200Files(benchmark::State& state) {
  TimeProcess(state, "/usr/bin/identify -ping" + Files().Names + " >/dev/null", kFiles);
}
void BM_ProcessKolbrixInfoEachOf200Files(benchmark::State& state) {
  TimeProcess(state, EachFile(KolbrixConvert() + " --info"), kFiles);
}
void BM_ProcessIdentifyPingEachOf200Files(benchmark::State& state) {
  TimeProcess(state, EachFile("/usr/bin/identify -ping"), kFiles);
}

BENCHMARK(BM_ProcessKolbrixInfo200Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessIdentifyPing200Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessKolbrixInfoEachOf200Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessIdentifyPingEachOf200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kolbrix::bench
