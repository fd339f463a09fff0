// kolbrix-convert: the program's image code as a batch converter.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/EffectOptions.h"
#include "cli/ImageFiles.h"
#include "cli/OutputWriters.h"
#include "formats/core/Exceptions.h"
#include "formats/FormatRegistration.h"

namespace kolbrix::cli {

namespace {

using namespace formats;

constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;

const char* PixelFormatName(TPixelFormat format) {
  static const char* const kNames[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                       "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
  return kNames[format];
}

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage:\n"
               "  kolbrix-convert [--quality N] [--gif-reduction N] [--gif-dither N] [--set NAME=VALUE]...\n"
               "                  [--apply METHOD[=ARGS]]... INPUT OUTPUT\n"
               "  kolbrix-convert --info FILE...\n"
               "\n"
               "Converts INPUT to OUTPUT: the extension of INPUT chooses the reader, that of OUTPUT\n"
               "the writer (%s). JPEG files are written at quality 80 unless --quality\n"
               "(1 to 100) says otherwise. GIF files are reduced to 256 colours with an octree palette\n"
               "that keeps the 20 system colours (--gif-reduction 8, 0 to 9) and Floyd-Steinberg\n"
               "dithering (--gif-dither 1, 0 to 6). --info prints FILE: CLASS WIDTHxHEIGHT PIXELFORMAT.\n"
               "--set gives one of the view's effect settings (PicBrightness ... PicTile, booleans as 0\n"
               "or 1) in the order given; the output is the derived picture. --apply then runs one\n"
               "effect method on it (Effect_Invert, Effect_Sharpen=2, Effect_SpotLight=60,10,10,90,70).\n",
               WritableExtensions().c_str());
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kolbrix-convert: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

int FileFailed(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", fileName.c_str(), message.c_str());
  return kExitFileFailed;
}

int Info(const std::vector<std::string>& files) {
  int status = kExitOk;
  for (const std::string& file : files) {
    try {
      TPicture picture;
      LoadImageFile(file, picture);
      const std::unique_ptr<TBitmap> pixels = PixelsOf(*picture.Graphic());
      std::printf("%s: %.*s %dx%d %s\n", file.c_str(), static_cast<int>(picture.Graphic()->ClassName().size()),
                  picture.Graphic()->ClassName().data(), picture.Width(), picture.Height(),
                  PixelFormatName(pixels->PixelFormat()));
    } catch (const std::exception& e) {
      status = FileFailed(file, e.what());
    }
  }
  return status;
}

int ConvertFile(const std::string& input, const std::string& output, const TConvertOptions& options,
                const TEffectSteps& effects) {
  const TOutputWriter* writer = FindOutputWriter(output);
  if (!writer) return UsageError("no writer for " + output + " (writable: " + WritableExtensions() + ")");
  std::unique_ptr<TBitmap> pixels;
  try {
    if (effects.Empty()) {
      TPicture picture;
      LoadImageFile(input, picture);
      pixels = PixelsOf(*picture.Graphic());
    } else {
      pixels = LoadWithEffects(input, effects);
    }
  } catch (const std::exception& e) {
    return FileFailed(input, e.what());
  }
  try {
    writer->Write(*pixels, output, options);
  } catch (const std::exception& e) {
    return FileFailed(output, e.what());
  }
  return kExitOk;
}

// Reads the value of an integer option in first ... last.
bool ReadIntOption(const std::vector<std::string>& args, size_t& i, int first, int last, int& value) {
  if (i + 1 >= args.size()) return false;
  char* end = nullptr;
  const long number = std::strtol(args[++i].c_str(), &end, 10);
  if (*end != '\0' || args[i].empty() || number < first || number > last) return false;
  value = static_cast<int>(number);
  return true;
}

int Main(int argc, char** argv) {
  RegisterFileFormats();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("nothing to do");
  if (args[0] == "--help" || args[0] == "-h") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (args[0] == "--info") {
    if (args.size() < 2) return UsageError("--info needs at least one file");
    return Info({args.begin() + 1, args.end()});
  }
  TConvertOptions options;
  TEffectSteps effects;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--quality") {
      if (!ReadIntOption(args, i, 1, 100, options.JpegQuality)) return UsageError("--quality must be 1 to 100");
    } else if (args[i] == "--gif-reduction") {
      if (!ReadIntOption(args, i, 0, 9, options.GifReduction)) return UsageError("--gif-reduction must be 0 to 9");
    } else if (args[i] == "--gif-dither") {
      if (!ReadIntOption(args, i, 0, 6, options.GifDither)) return UsageError("--gif-dither must be 0 to 6");
    } else if (args[i] == "--set" || args[i] == "--apply") {
      if (i + 1 >= args.size()) return UsageError(args[i] + " needs a value");
      const std::string error = args[i] == "--set" ? AddSetting(args[i + 1], effects) : AddMethod(args[i + 1], effects);
      ++i;
      if (!error.empty()) return UsageError(error);
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("unknown option " + args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return UsageError("expected INPUT and OUTPUT");
  return ConvertFile(files[0], files[1], options, effects);
}

}  // namespace

}  // namespace kolbrix::cli

int main(int argc, char** argv) { return kolbrix::cli::Main(argc, argv); }
