// kolbrix-convert: the program's image code as a batch converter.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/BatchConversion.h"
#include "cli/CommandLine.h"
#include "cli/EffectOptions.h"
#include "cli/FileConversion.h"
#include "cli/ImageFiles.h"
#include "cli/InfoReport.h"
#include "cli/OptionTable.h"
#include "cli/OutputWriters.h"
#include "cli/StandardStreams.h"
#include "cli/ToolDocuments.h"
#include "cli/WriterSettings.h"
#include "formats/FormatRegistration.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

namespace {

using namespace formats;

constexpr int kMaxThreads = 1024;
// The highest page as the user counts, from 1; the request stores it counted from 0.
constexpr int kMaxPage = 65535;

constexpr const char* kProgram = "kolbrix-convert";

// What the command line asks the converter to do.
struct TConvertRun {
  TConversionRequest Request;
  TBatchRequest Batch;
  std::string Format;  // the writer of "-" as OUTPUT
  // Many is set by --to and --out, ThreadsGiven by -j. Main uses them after parsing to choose
  // between one file and a batch and to refuse options that do not go together.
  bool Info = false, Json = false, Many = false, ThreadsGiven = false;
};

// The handler holds a reference to the flag, which must outlive the table it is put in. It returns
// an empty string, the sign that an option was accepted.
std::function<std::string(const std::string&)> Flag(bool& flag) {
  return [&flag](const std::string&) {
    flag = true;
    return std::string();
  };
}

// The converter's own options; the writer settings follow them.
std::vector<TOption> ConvertOptions(TConvertRun& run) {
  // Both references name members of run, so the handlers that capture them stay usable after this
  // function returns, as long as run itself lives.
  TEffectSteps& effects = run.Request.Effects;
  TBatchRequest& batch = run.Batch;
  // Builds the handler that --to and --out share. The field is a member of run, so capturing it by
  // reference is still valid once batchValue has returned. Either option switches to a batch; Main
  // then checks that --to was among them.
  auto batchValue = [&run](std::string& field) {
    return [&run, &field](const std::string& value) {
      field = value;
      run.Many = true;
      return value.empty() ? std::string(Tr("--to and --out need a value")) : std::string();
    };
  };
  return {
      {"info", 0, "", Tr("print FILE: FORMAT WIDTHxHEIGHT, BITS bits per pixel for each FILE"), Flag(run.Info)},
      {"json", 0, "", Tr("with --info, print each FILE's facts as one JSON object per line"), Flag(run.Json)},
      {"keep-orientation", 0, "", Tr("keep the pixels as stored, not turned upright as the file's orientation says"),
       Flag(run.Request.KeepOrientation)},
      {"max-pixels", 0, "N",
       Tr("refuse a picture whose pixels take more than N bytes (K, M, G: binary multiples; default 1G);\n"
          "the files of a batch share the N bytes"),
       [&run](const std::string& value) {
         uint64_t bytes = 0;
         // The count is read into a local first, so a refused value does not touch the limit in
         // the request.
         if (!ReadByteCount(value, bytes)) return std::string(Tr("--max-pixels must be a number of bytes such as 2G"));
         run.Request.Reading.PixelBufferLimit = bytes;
         return std::string();
       }},
      {"page", 0, "N", Tr("read page N of a TIFF file (default: the first)"),
       [&run](const std::string& value) {
         // ReadInt stores the number as typed, and the next line turns it into an index: --page 3
         // ends as 2. A refused value returns before the decrement.
         if (!ReadInt(value, 1, kMaxPage, run.Request.Page)) return FormatText(Tr("--page must be 1 to %d"), kMaxPage);
         --run.Request.Page;
         return std::string();
       }},
      {"set", 0, "NAME=VALUE", Tr("give one of the view's effect settings"),
       [&](auto& v) { return AddSetting(v, effects); }},
      {"apply", 0, "METHOD[=ARGS]", Tr("run one effect method on the derived picture"),
       [&](auto& v) { return AddMethod(v, effects); }},
      {"rotate", 0, "90|180|270|-90", Tr("turn the picture clockwise by 90, 180 or 270 degrees (-90: anticlockwise)"),
       [&](auto& v) { return AddTurn("rotate", v, effects); }},
      {"mirror", 0, "lr|tb", Tr("mirror the picture left to right (lr) or top to bottom (tb)"),
       [&](auto& v) { return AddTurn("mirror", v, effects); }},
      {"crop", 0, "WxH+X+Y", Tr("keep W x H pixels from X, Y of the picture as read (cut to the picture)"),
       [&run](auto& v) { return SetCrop(v, run.Request.Geometry); }},
      {"resize", 0, "SIZE",
       // xgettext:no-c-format
       Tr("resize the finished picture (Lanczos filter): WxH fits it within W x H,\n"
          "WxH! makes it exactly W x H, WxH> shrinks only a larger one, W or xH\n"
          "gives one side and keeps the aspect, N% scales it"),
       [&run](auto& v) { return SetResize(v, run.Request.Geometry); }},
      {"to", 't', "EXT", Tr("convert every FILE to EXT"), batchValue(batch.Extension)},
      {"out", 'o', "DIR", Tr("write the converted files into the folder DIR, not beside their FILE"),
       batchValue(batch.OutputFolder)},
      {"jobs", 'j', "N", Tr("convert on N threads (default: one per processor)"),
       [&run](const std::string& value) {
         // Recorded apart from the number because Main has to know whether -j was given at all:
         // without it a batch gets one thread per processor, and outside a batch it is an error.
         run.ThreadsGiven = true;
         if (ReadInt(value, 1, kMaxThreads, run.Batch.Threads)) return std::string();
         return FormatText(Tr("-j must be 1 to %d"), kMaxThreads);
       }},
      {"format", 'f', "EXT", Tr("write standard output, OUTPUT -, as a file of extension EXT"),
       [&run](const std::string& value) {
         // Drops one leading dot, so ".png" and "png" are equal; ConvertOneFile adds the dot again
         // for names and messages.
         run.Format = value.starts_with(".") ? value.substr(1) : value;
         return std::string();
       }},
      {"help", 'h', "", Tr("print this help and exit"), nullptr},
      {"version", 0, "", Tr("print the version and exit"), nullptr},
  };
}

void PrintUsage(FILE* out) {
  // Exists only so that the option tables have something to refer to; no handler runs while the
  // help is printed.
  TConvertRun run;
  std::fprintf(
      out,
      "%s\n"
      "  kolbrix-convert %s [--set NAME=VALUE]...\n"
      "                  [--crop WxH+X+Y] [--apply METHOD[=ARGS] | --rotate 90|180|270|-90 | --mirror lr|tb]...\n"
      "                  [--resize SIZE] INPUT OUTPUT\n"
      "  kolbrix-convert [options] --to EXT [--out DIR] [-j N] FILE...\n"
      "  kolbrix-convert --info [--json] FILE...\n"
      "\n",
      Tr("Usage:"), WriterSettingsSynopsis().c_str());
  std::fprintf(out,
               Tr("Converts INPUT to OUTPUT: the extension of INPUT chooses the reader, that of OUTPUT\n"
                  "the writer (%s). INPUT - reads standard input, whose content shows its format;\n"
                  "OUTPUT - writes standard output, in the format --format names (never a terminal).\n"),
               WritableExtensions().c_str());
  std::fprintf(out, "\n%s\n%s\n%s\n%s\n", Tr("Options:"), OptionsHelp(ConvertOptions(run)).c_str(),
               Tr("Writer settings, each for the files of its format:"),
               OptionsHelp(WriterSettingOptions(run.Request.Options)).c_str());
  std::fputs(Tr("--set gives one of the view's effect settings (PicBrightness ... PicTile, booleans as 0\n"
                "or 1) in the order given; the output is the derived picture. --apply then runs one\n"
                "effect method on it (Effect_Invert, Effect_Sharpen=2, Effect_SpotLight=60,10,10,90,70);\n"
                "--rotate and --mirror act on it in the order given among --apply.\n"
                "--crop acts first, on the picture as read and turned upright, and keeps the part of\n"
                "its rectangle within the picture; --resize acts last, on the finished picture: crop,\n"
                "then --set, --apply, --rotate and --mirror, then resize.\n"
                "--to converts every FILE with the same options, beside it or into the folder DIR;\n"
                "an output that would overwrite an input or that another FILE already writes is\n"
                "refused. Options may stand anywhere among the files; -- ends them.\n"
                "Exit status: 0 when all went well, 1 when a file failed (FILE: message on standard\n"
                "error), 2 for a usage error.\n"),
             out);
}

// The cli:: prefix reaches the two-argument function, which this one hides inside the unnamed
// namespace.
int UsageError(const std::string& message) { return cli::UsageError(kProgram, message); }

// The converter's manual page or completions, for the build.
std::optional<int> PrintDocument(const std::vector<std::string>& args) {
  // The same kind of scratch run as in PrintUsage, alive until the document is printed. An empty
  // result lets Main carry on with a normal run.
  TConvertRun run;
  return PrintRequestedDocument(args,
                                {.Program = kProgram,
                                 .Summary = Tr("convert pictures between image formats, with the viewer's effects"),
                                 .PrintUsage = PrintUsage,
                                 .OptionTables = {ConvertOptions(run), WriterSettingOptions(run.Request.Options)}});
}

// The file a conversion reads: INPUT, or standard input's content in a temporary file.
std::string SourceFile(const std::string& input, std::unique_ptr<TTemporaryFile>& copy) {
  // For a named file copy stays null, which NameTheStream relies on. For "-" the caller keeps the
  // copy, because the conversion reads it by the name returned here.
  if (!IsStandardStream(input)) return input;
  copy = ReadStandardInput();
  return copy->Name();
}

// Names "-" where a message names the temporary file that stands for a standard stream.
void NameTheStream(std::optional<TFileMessage>& message, const std::unique_ptr<TTemporaryFile>& file) {
  // Without this a message would show a temporary name the user has never seen. A null file, or a
  // message about some other file, is left as it is.
  if (message && file && message->File == file->Name()) message->File = "-";
}

// Checks the output side first, so a usage error comes before standard input is read. Then it
// converts into the named file or a temporary one, reports, and finally copies a temporary result
// to standard output.
int ConvertOneFile(const std::string& input, const std::string& output, const TConvertRun& run) {
  // Both live until the function returns, since their names are still needed for the messages and
  // the final copy.
  std::unique_ptr<TTemporaryFile> written, read;
  if (IsStandardStream(output)) {
    if (run.Format.empty()) return UsageError(Tr("- as OUTPUT needs --format EXT"));
    if (const std::string refusal = StandardOutputRefusal(); !refusal.empty()) return UsageError(refusal);
    // The lookup takes a file name, so the format is put behind a made-up one, as in "file.png".
    if (!FindOutputWriter("file." + run.Format)) return UsageError(NoWriterFor("." + run.Format));
    // The format is not part of run.Request, so the temporary file is made with it and its name
    // stands in for OUTPUT.
    written = std::make_unique<TTemporaryFile>(run.Format);
  } else if (!run.Format.empty()) {
    return UsageError(Tr("--format chooses the writer of - as OUTPUT; name the file with its extension instead"));
  } else if (!FindOutputWriter(output)) {
    return UsageError(NoWriterFor(output));
  }
  TFileResult result;
  try {
    // Failures come back in two ways: ConvertFile puts those it can describe into the result,
    // while exceptions, such as one from reading standard input, are caught below and reported
    // under INPUT.
    result = ConvertFile(SourceFile(input, read), written ? written->Name() : output, run.Request);
  } catch (const std::exception& e) {
    return FileFailed(input, e.what());
  }
  NameTheStream(result.Warning, read);
  // A failure can concern either end, so it is compared with both temporary files; once one has
  // matched, the name is "-" and the other comparison changes nothing.
  NameTheStream(result.Failure, read);
  NameTheStream(result.Failure, written);
  // The warning comes first and does not change the exit status; it is printed even when a failure
  // follows.
  if (result.Warning) FileWarning(result.Warning->File, result.Warning->Message);
  if (result.Failure) return FileFailed(result.Failure->File, result.Failure->Message);
  // Reached only after a successful conversion, so a failed one sends nothing to standard output.
  try {
    if (written) CopyToStandardOutput(written->Name());
  } catch (const std::exception& e) {
    return FileFailed(output, e.what());
  }
  return kExitOk;
}

// Checks the request as a whole before any file is converted, and so answers with a usage error
// rather than one failure per file.
int ConvertMany(TBatchRequest& batch, const TConversionRequest& request) {
  if (batch.Inputs.empty()) return UsageError(Tr("--to needs at least one FILE"));
  // Changed in the batch itself, so ConvertBatch sees the extension without its dot too: ".png"
  // becomes "png".
  if (batch.Extension.starts_with(".")) batch.Extension.erase(0, 1);
  if (!FindOutputWriter("file." + batch.Extension)) return UsageError(NoWriterFor("." + batch.Extension));
  // An empty folder means that the outputs go beside their inputs, so there is nothing to check.
  if (!batch.OutputFolder.empty() && !std::filesystem::is_directory(batch.OutputFolder))
    return UsageError(FormatText(Tr("--out %s: no such folder"), batch.OutputFolder.c_str()));
  // The batch yields a single yes or no, which becomes exit status 0 or 1.
  return ConvertBatch(batch, request) ? kExitOk : kExitFileFailed;
}

int Main(int argc, char** argv) {
  formats::SpeakTheUsersLanguage();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> status = PrintDocument(args)) return *status;
  if (AsksForHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (AsksForVersion(args)) return PrintVersion(kProgram);
  if (args.empty()) return UsageError(Tr("nothing to do"));
  // Comes after the help, version and document requests, which return without it, and before the
  // command line is parsed and files are handled.
  RegisterFileFormats();
  TConvertRun run;
  std::vector<TOption> table = ConvertOptions(run);
  // The writer settings join the converter's own options so that one parse accepts both in any
  // order. Their handlers fill run.Request.Options, which is why run is declared before the table.
  for (TOption& setting : WriterSettingOptions(run.Request.Options)) table.push_back(std::move(setting));
  TParsedLine line = ParseOptions(table, args);
  if (!line.Error.empty()) return UsageError(line.Error);
  // Tested before the batch options, so a run with --info prints its report and returns whatever
  // else was given.
  if (run.Info) {
    if (line.Operands.empty()) return UsageError(Tr("--info needs at least one file"));
    return PrintInfo(line.Operands, run.Json);
  }
  if (run.Json) return UsageError(Tr("--json goes with --info"));
  if (run.Many) {
    // Many without an extension means that --out came without --to.
    if (run.Batch.Extension.empty()) return UsageError(Tr("--out and -j need --to EXT"));
    run.Batch.Inputs = std::move(line.Operands);
    if (!run.ThreadsGiven) run.Batch.Threads = ProcessorCount();
    return ConvertMany(run.Batch, run.Request);
  }
  // The batch branch has returned by now, so a thread count has nothing left to apply to.
  if (run.ThreadsGiven) return UsageError(Tr("-j needs --to EXT"));
  if (line.Operands.size() != 2) return UsageError(Tr("expected INPUT and OUTPUT"));
  return ConvertOneFile(line.Operands[0], line.Operands[1], run);
}

}  // namespace

}  // namespace kolbrix::cli

int main(int argc, char** argv) { return kolbrix::cli::Main(argc, argv); }
