#include "cli/BatchConversion.h"

#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "cli/CommandLine.h"
#include "formats/core/Exceptions.h"
#include "formats/core/SafeFileWriter.h"
#include "formats/core/Translation.h"

namespace kolbrix::cli {

namespace {

namespace fs = std::filesystem;
using formats::FormatText;
using formats::Tr;

// Files by name, each with the file of the batch that claimed it. Two names are one file when
// they lead to the same place (symbolic links and ".." resolved) or, for files that exist, to the
// same inode (hard links).
class TClaimedFiles {
 public:
  // The file that claimed the name, or null.
  const std::string* Owner(const std::string& name) const {
    const TIdentity identity = Identify(name);
    if (const auto found = byPath_.find(identity.Path); found != byPath_.end()) return &found->second;
    if (!identity.Inode) return nullptr;
    const auto found = byInode_.find(*identity.Inode);
    return found != byInode_.end() ? &found->second : nullptr;
  }
  void Claim(const std::string& name, const std::string& owner) {
    const TIdentity identity = Identify(name);
    byPath_.emplace(identity.Path, owner);
    if (identity.Inode) byInode_.emplace(*identity.Inode, owner);
  }

 private:
  using TInode = std::pair<dev_t, ino_t>;
  struct TIdentity {
    std::string Path;
    std::optional<TInode> Inode;
  };

  static TIdentity Identify(const std::string& name) {
    TIdentity identity;
    std::error_code error;
    fs::path path = fs::weakly_canonical(name, error);
    if (error) path = fs::absolute(name, error).lexically_normal();
    identity.Path = path.string();
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0) identity.Inode = TInode{status.st_dev, status.st_ino};
    return identity;
  }

  std::map<std::string, std::string> byPath_;
  std::map<TInode, std::string> byInode_;
};

std::string OutputName(const std::string& input, const TBatchRequest& batch) {
  fs::path output =
      batch.OutputFolder.empty() ? fs::path(input) : fs::path(batch.OutputFolder) / fs::path(input).filename();
  return output.replace_extension(batch.Extension).string();
}

// Tells each failure as "FILE: message" and, on a terminal, keeps a line counting the files done.
class TBatchReport {
 public:
  explicit TBatchReport(size_t total) : total_(total), terminal_(isatty(STDERR_FILENO) == 1) {
    std::lock_guard lock(mutex_);
    ShowProgress();
  }
  ~TBatchReport() {
    if (terminal_) std::fputc('\n', stderr);
  }

  void FileDone(const TFileResult& result) {
    std::lock_guard lock(mutex_);
    ++done_;
    if (terminal_ && (result.Warning || result.Failure)) std::fputs("\r\033[K", stderr);
    if (result.Warning) FileWarning(result.Warning->File, result.Warning->Message);
    if (result.Failure) {
      allConverted_ = false;
      FileFailed(result.Failure->File, result.Failure->Message);
    }
    ShowProgress();
  }

  bool AllConverted() const { return allConverted_; }

 private:
  void ShowProgress() {
    if (terminal_) std::fprintf(stderr, "\r%s", FormatText(Tr("%1$zu/%2$zu files done"), done_, total_).c_str());
  }

  std::mutex mutex_;
  const size_t total_;
  const bool terminal_;
  size_t done_ = 0;
  bool allConverted_ = true;
};

// A batch stopped by SIGINT or SIGTERM ends at once, as any stopped program does: the files under
// way are dropped whole (their temporary files removed), and standard error tells how many files
// were converted. What the signal handler reads is set before it is installed, or atomic.
class TStopReport {
 public:
  explicit TStopReport(size_t total) {
    total_ = total;
    converted_ = 0;
    terminal_ = isatty(STDERR_FILENO) == 1;
    // Translated now: the handler may not load a catalogue.
    message_ = Tr("interrupted: %1$zu of %2$zu files converted, none left half written");
    struct sigaction action {};
    action.sa_handler = Stop;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, &previousInterrupt_);
    sigaction(SIGTERM, &action, &previousTerminate_);
  }
  ~TStopReport() {
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
  }
  TStopReport(const TStopReport&) = delete;
  TStopReport& operator=(const TStopReport&) = delete;

  static void FileConverted() { ++converted_; }

 private:
  // Only calls a signal handler may make: no allocation, no stdio.
  static void Stop(int signal) {
    formats::RemoveUnfinishedFiles();
    char text[320];
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, StopMessage(text, sizeof text));
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);  // delivered, with its usual end, once the handler returns
  }

  static bool StartsWith(const char* text, const char* start) {
    while (*start)
      if (*text++ != *start++) return false;
    return true;
  }

  // The message with the two counts in its places; returns its length.
  static size_t StopMessage(char* text, size_t capacity) {
    size_t length = 0;
    const auto append = [&](const char* part) {
      while (*part && length < capacity) text[length++] = *part++;
    };
    const auto appendNumber = [&](size_t number) {
      char digits[24];
      int count = 0;
      do digits[count++] = static_cast<char>('0' + number % 10);
      while ((number /= 10) != 0);
      while (count > 0 && length < capacity) text[length++] = digits[--count];
    };
    append(terminal_ ? "\r\033[K" : "");
    for (const char* at = message_; *at;) {
      if (StartsWith(at, kConvertedPlace)) {
        appendNumber(converted_.load());
        at += sizeof kConvertedPlace - 1;
      } else if (StartsWith(at, kTotalPlace)) {
        appendNumber(total_);
        at += sizeof kTotalPlace - 1;
      } else if (length < capacity) {
        text[length++] = *at++;
      } else {
        break;
      }
    }
    append("\n");
    return length;
  }

  static constexpr char kConvertedPlace[] = "%1$zu", kTotalPlace[] = "%2$zu";
  static inline std::atomic<size_t> converted_{0};
  static inline size_t total_ = 0;
  static inline bool terminal_ = false;
  static inline const char* message_ = "";
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
};

// Runs work(0) ... work(count - 1) on up to `threads` threads, the calling one included, each
// taking the next index as it finishes one.
void RunOnThreads(int threads, size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  const auto worker = [&] {
    for (size_t index; (index = next.fetch_add(1)) < count;) work(index);
  };
  std::vector<std::jthread> helpers;
  for (size_t i = 1; i < std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), count); ++i)
    helpers.emplace_back(worker);
  worker();
}

// The workers convert file after file with buffers of much the same sizes. Keeping freed buffers
// in the workers' heaps, instead of giving them back to the system at once, spares the page faults
// of fresh memory, which the threads of one process take in turn: without this, twelve threads
// convert a folder of 2-megapixel pictures only about three times as fast as one. The threads
// share one heap, so that what one file frees serves the next on any thread: the batch then holds
// what its memory budget lets in, not that much again in the heap of each thread.
void KeepFreedBuffers() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the C library accepts
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace

std::vector<TBatchJob> PlanBatch(const TBatchRequest& batch) {
  TClaimedFiles inputs, outputs;
  for (const std::string& input : batch.Inputs) inputs.Claim(input, input);
  std::vector<TBatchJob> jobs;
  for (const std::string& input : batch.Inputs) {
    TBatchJob job{input, OutputName(input, batch), {}};
    if (inputs.Owner(job.Output)) {
      job.Refusal = FormatText(Tr("not converted: %s would overwrite an input file"), job.Output.c_str());
    } else if (const std::string* writer = outputs.Owner(job.Output)) {
      job.Refusal =
          FormatText(Tr("not converted: %1$s is already written from %2$s"), job.Output.c_str(), writer->c_str());
    } else {
      outputs.Claim(job.Output, input);
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

bool ConvertBatch(const TBatchRequest& batch, const TConversionRequest& oneFile) {
  KeepFreedBuffers();
  // The threads share the pixel-buffer limit: pictures read at once take no more than one may.
  TConversionRequest request = oneFile;
  formats::TPixelBufferLimit& limit = request.Reading.PixelBufferLimit;
  limit.Budget = std::make_shared<formats::TMemoryBudget>(limit.Bytes);
  const std::vector<TBatchJob> jobs = PlanBatch(batch);
  TBatchReport report(jobs.size());
  const TStopReport stopReport(jobs.size());
  std::vector<size_t> accepted;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].Refusal.empty())
      accepted.push_back(i);
    else
      report.FileDone({TFileMessage{jobs[i].Input, jobs[i].Refusal}, std::nullopt});
  }
  // files converted at once share the processors: each write compresses on its part of them
  TConversionRequest fileRequest = request;
  const int filesAtOnce = static_cast<int>(std::clamp<size_t>(accepted.size(), 1, static_cast<size_t>(batch.Threads)));
  fileRequest.Writing.Threads = std::max(1, ProcessorCount() / filesAtOnce);
  fileRequest.Writing.Budget = limit.Budget;
  RunOnThreads(batch.Threads, accepted.size(), [&](size_t index) {
    const TBatchJob& job = jobs[accepted[index]];
    const TFileResult result = ConvertFile(job.Input, job.Output, fileRequest);
    if (!result.Failure) TStopReport::FileConverted();
    report.FileDone(result);
  });
  return report.AllConverted();
}

int ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kolbrix::cli
