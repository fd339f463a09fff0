// kolbrix-convert: the program's image code as a batch converter.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/BatchConversion.h"
#include "cli/CommandLine.h"
#include "cli/EffectOptions.h"
#include "cli/FileConversion.h"
#include "cli/ImageFiles.h"
#include "cli/OutputWriters.h"
#include "cli/WriterSettings.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Exceptions.h"

namespace kolbrix::cli {

namespace {

using namespace formats;

constexpr int kMaxThreads = 1024;

const char* PixelFormatName(TPixelFormat format) {
  static const char* const kNames[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                       "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
  return kNames[format];
}

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage:\n"
               "  kolbrix-convert %s [--set NAME=VALUE]...\n"
               "                  [--apply METHOD[=ARGS] | --rotate 90|-90 | --mirror lr|tb]... INPUT OUTPUT\n"
               "  kolbrix-convert [options] --to EXT [--out DIR] [-j N] FILE...\n"
               "  kolbrix-convert --info FILE...\n"
               "\n"
               "Converts INPUT to OUTPUT: the extension of INPUT chooses the reader, that of OUTPUT\n"
               "the writer (%s).\n"
               "\n"
               "Writer settings, each for the files of its format:\n"
               "%s"
               "\n"
               "--info prints FILE: CLASS WIDTHxHEIGHT PIXELFORMAT.\n"
               "--set gives one of the view's effect settings (PicBrightness ... PicTile, booleans as 0\n"
               "or 1) in the order given; the output is the derived picture. --apply then runs one\n"
               "effect method on it (Effect_Invert, Effect_Sharpen=2, Effect_SpotLight=60,10,10,90,70);\n"
               "--rotate turns it a quarter turn clockwise (90) or anticlockwise (-90) and --mirror\n"
               "mirrors it left to right (lr) or top to bottom (tb), in the order given among --apply.\n"
               "--to converts every FILE with the same options to EXT, beside it or into the folder DIR,\n"
               "on N threads (default: one per processor); an output that would overwrite an input or\n"
               "that another FILE already writes is refused. Exit status: 0 when all went well, 1 when\n"
               "a file failed (FILE: message on standard error), 2 for a usage error.\n",
               WriterSettingsSynopsis().c_str(), WritableExtensions().c_str(), WriterSettingsHelp().c_str());
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kolbrix-convert: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return kExitUsage;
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

int ConvertOneFile(const std::string& input, const std::string& output, const TConversionRequest& request) {
  if (!FindOutputWriter(output))
    return UsageError("no writer for " + output + " (writable: " + WritableExtensions() + ")");
  const TFileResult result = ConvertFile(input, output, request);
  if (result.Warning) FileWarning(result.Warning->File, result.Warning->Message);
  return result.Failure ? FileFailed(result.Failure->File, result.Failure->Message) : kExitOk;
}

int ConvertMany(TBatchRequest& batch, const TConversionRequest& request) {
  if (batch.Inputs.empty()) return UsageError("--to needs at least one FILE");
  if (batch.Extension.starts_with(".")) batch.Extension.erase(0, 1);
  if (!FindOutputWriter("file." + batch.Extension))
    return UsageError("no writer for ." + batch.Extension + " (writable: " + WritableExtensions() + ")");
  if (!batch.OutputFolder.empty() && !std::filesystem::is_directory(batch.OutputFolder)) {
    std::fprintf(stderr, "kolbrix-convert: --out %s: no such folder\n", batch.OutputFolder.c_str());
    return kExitUsage;
  }
  return ConvertBatch(batch, request) ? kExitOk : kExitFileFailed;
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
  TConversionRequest request;
  TBatchRequest batch;
  bool many = false, threadsGiven = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (IsWriterSetting(args[i])) {
      const std::string error = ReadWriterSetting(args, i, request.Options);
      if (!error.empty()) return UsageError(error);
    } else if (args[i] == "--set" || args[i] == "--apply") {
      if (i + 1 >= args.size()) return UsageError(args[i] + " needs a value");
      const std::string error =
          args[i] == "--set" ? AddSetting(args[i + 1], request.Effects) : AddMethod(args[i + 1], request.Effects);
      ++i;
      if (!error.empty()) return UsageError(error);
    } else if (args[i] == "--rotate" || args[i] == "--mirror") {
      if (i + 1 >= args.size()) return UsageError(args[i] + " needs a value");
      const std::string error = AddTurn(args[i].substr(2), args[i + 1], request.Effects);
      ++i;
      if (!error.empty()) return UsageError(error);
    } else if (args[i] == "--to" || args[i] == "--out") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(args[i] + " needs a value");
      (args[i] == "--to" ? batch.Extension : batch.OutputFolder) = args[i + 1];
      many = true;
      ++i;
    } else if (args[i] == "-j") {
      if (!ReadIntOption(args, i, 1, kMaxThreads, batch.Threads))
        return UsageError("-j must be 1 to " + std::to_string(kMaxThreads));
      threadsGiven = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("unknown option " + args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  SetUpWriters();
  if (many) {
    if (batch.Extension.empty()) return UsageError("--out and -j need --to EXT");
    batch.Inputs = std::move(files);
    if (!threadsGiven) batch.Threads = ProcessorCount();
    return ConvertMany(batch, request);
  }
  if (threadsGiven) return UsageError("-j needs --to EXT");
  if (files.size() != 2) return UsageError("expected INPUT and OUTPUT");
  return ConvertOneFile(files[0], files[1], request);
}

}  // namespace

}  // namespace kolbrix::cli

int main(int argc, char** argv) { return kolbrix::cli::Main(argc, argv); }
