/*
 * Asks the desktop portal for a screenshot over D-Bus and loads the PNG file it names. The portal
 * replies twice: the method call returns a request path, and the outcome comes later as a Response
 * signal on that path. The listener is therefore set up before the call, and the bus is then
 * processed until the callback has filled the shared TResponse or time runs out. Small owner types
 * release the bus, messages, slots and errors on every way out, exceptions included. A separate
 * probe reads the interface's version to tell whether a portal is there at all.
 */
#include "screen/portal/PortalScreenshot.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "formats/core/Translation.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngCodec.h"
#include "screen/portal/SdBusLibrary.h"

namespace kolbrix::screen::portal {

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kScreenshot[] = "org.freedesktop.portal.Screenshot";
// Ten seconds for the method call's own reply only; the wait for the user's answer has its own
// timeout.
constexpr uint64_t kCallTimeoutUs = 10'000'000;

// The portal's answer to one request.
struct TResponse {
  bool Received = false;
  // 0 is success and 1 a cancellation by the user. It starts as 2, the portal's code for any other
  // ending, so an answer that cannot be read never passes for success.
  uint32_t Code = 2;
  std::string Uri;
};

// The session bus, closed with the object.
class TBus {
 public:
  TBus() {
    const TSdBusLibrary* library = nullptr;
    try {
      library = &SdBus();
    } catch (const formats::Exception& e) {
      // Changed to the type PortalUnavailable() catches, so a library that cannot be loaded
      // becomes a reason in words instead of an exception there.
      throw EPortalUnavailable(e.what());
    }
    if (library->sd_bus_open_user(&bus_) < 0) throw EPortalUnavailable(formats::Tr("no D-Bus session bus answers"));
  }
  // Does not run when the constructor throws, so it only meets a bus that was opened.
  ~TBus() { SdBus().sd_bus_flush_close_unref(bus_); }
  TBus(const TBus&) = delete;
  TBus& operator=(const TBus&) = delete;
  sd_bus* Get() const { return bus_; }

 private:
  sd_bus* bus_ = nullptr;
};

struct TBusError {
  sd_bus_error Error = SD_BUS_ERROR_NULL;
  ~TBusError() { SdBus().sd_bus_error_free(&Error); }
};

struct TMessage {
  sd_bus_message* Message = nullptr;
  ~TMessage() { SdBus().sd_bus_message_unref(Message); }
};

// Holds a signal subscription: releasing the slot ends it, and the callback is not called after
// that.
struct TSlot {
  sd_bus_slot* Slot = nullptr;
  ~TSlot() { SdBus().sd_bus_slot_unref(Slot); }
};

// GLib's services answer a property of an interface they lack with InvalidArgs.
bool MeansNoPortal(const sd_bus_error& error) {
  // The list of names must end with the null pointer, which is how the call finds its end.
  return SdBus().sd_bus_error_has_names_sentinel(&error, SD_BUS_ERROR_INVALID_ARGS, SD_BUS_ERROR_SERVICE_UNKNOWN,
                                                 SD_BUS_ERROR_UNKNOWN_METHOD, SD_BUS_ERROR_UNKNOWN_INTERFACE,
                                                 SD_BUS_ERROR_UNKNOWN_OBJECT, SD_BUS_ERROR_NAME_HAS_NO_OWNER,
                                                 SD_BUS_ERROR_UNKNOWN_PROPERTY, nullptr);
}

const char* NoPortal() { return formats::Tr("no desktop portal offers screen capture"); }

// The results' "uri", the one member this program needs.
int ReadUri(sd_bus_message* message, std::string& uri) {
  // The results are an array of dictionary entries, each a string key with a variant value.
  // Entering an entry gives 0 at the end of the array, which ends the loop as success; a negative
  // result is an error and is returned.
  int r = SdBus().sd_bus_message_enter_container(message, 'a', "{sv}");
  while (r >= 0 && (r = SdBus().sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = SdBus().sd_bus_message_read(message, "s", &key)) < 0) break;
    if (std::string(key) == "uri") {
      const char* value = nullptr;
      if ((r = SdBus().sd_bus_message_read(message, "v", "s", &value)) < 0) break;
      uri = value;
    } else if ((r = SdBus().sd_bus_message_skip(message, "v")) < 0) {
      break;
    }
    r = SdBus().sd_bus_message_exit_container(message);
  }
  return r;
}

// Called from within sd_bus_process. A failure to read is recorded in the code rather than
// returned, so that the waiting loop still ends.
int OnResponse(sd_bus_message* message, void* data, sd_bus_error*) {
  auto& response = *static_cast<TResponse*>(data);
  response.Received = true;
  if (SdBus().sd_bus_message_read(message, "u", &response.Code) < 0 || ReadUri(message, response.Uri) < 0)
    response.Code = 2;
  return 0;
}

// The request's object path, known before the call so that no answer can come unheard.
std::string RequestPath(sd_bus* bus, const std::string& token) {
  const char* unique = nullptr;
  if (SdBus().sd_bus_get_unique_name(bus, &unique) < 0 || !unique || unique[0] != ':')
    throw EPortalUnavailable(formats::Tr("no D-Bus session bus answers"));
  // The portal builds the path from the caller's bus name without its colon and with dots as
  // underscores: ":1.42" gives ".../request/1_42/" followed by the token.
  std::string sender = unique + 1;
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void ListenForResponse(sd_bus* bus, const std::string& path, TResponse& response, TSlot& slot) {
  if (SdBus().sd_bus_match_signal(bus, &slot.Slot, kPortal, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  OnResponse, &response) < 0)
    throw EPortalUnavailable(formats::Tr("no D-Bus session bus answers"));
}

// Sends the request; returns the request path the portal answers on.
std::string SendRequest(sd_bus* bus, const std::string& token, bool interactive) {
  // Both start as null and are released on return or throw; the path read from the reply is copied
  // into the returned string before that.
  TMessage call, reply;
  TBusError error;
  int r = SdBus().sd_bus_message_new_method_call(bus, &call.Message, kPortal, kPortalPath, kScreenshot, "Screenshot");
  if (r >= 0) r = SdBus().sd_bus_message_append(call.Message, "s", "");
  // The 2 counts the dictionary entries that follow, each given as key, type and value. It must
  // change along with them, since the variable arguments are read by it. A "b" is passed as an
  // int.
  if (r >= 0)
    r = SdBus().sd_bus_message_append(call.Message, "a{sv}", 2, "handle_token", "s", token.c_str(), "interactive", "b",
                                      interactive ? 1 : 0);
  if (r < 0) throw formats::Exception(formats::Tr("the request to the desktop portal cannot be made"));
  if (SdBus().sd_bus_call(bus, call.Message, kCallTimeoutUs, &error.Error, &reply.Message) < 0) {
    // A missing portal gets its own exception type, while a portal that answers with an error has
    // its message passed on.
    if (MeansNoPortal(error.Error)) throw EPortalUnavailable(NoPortal());
    throw formats::Exception(
        formats::FormatText(formats::Tr("the desktop portal answered: %s"),
                            error.Error.message ? error.Error.message : formats::Tr("unknown error")));
  }
  const char* handle = nullptr;
  if (SdBus().sd_bus_message_read(reply.Message, "o", &handle) < 0 || !handle)
    throw formats::Exception(formats::Tr("unreadable answer from the desktop portal"));
  return handle;
}

void WaitForResponse(sd_bus* bus, const TResponse& response, int timeoutMs) {
  // A fixed end on the steady clock, so that unrelated bus traffic or a change of the system time
  // does not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!response.Received) {
    const int r = SdBus().sd_bus_process(bus, nullptr);
    if (r < 0) throw formats::Exception(formats::Tr("the D-Bus session bus closed"));
    // Something was handled and more may be queued, so the queue is emptied before sleeping. The
    // loop condition then sees whether the callback has run.
    if (r > 0) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw formats::Exception(formats::Tr("the desktop portal does not answer"));
    // Running out of time here is no error: the next round processes once more and then finds the
    // deadline passed.
    if (SdBus().sd_bus_wait(bus, static_cast<uint64_t>(left.count())) < 0)
      throw formats::Exception(formats::Tr("the D-Bus session bus closed"));
  }
}

// file:///tmp/a%20b.png -> /tmp/a b.png
std::string FilePath(const std::string& uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) throw formats::Exception(formats::Tr("the desktop portal gave no file"));
  std::string path;
  for (size_t i = kScheme.size(); i < uri.size(); ++i) {
    // Only a '%' with two hexadecimal digits after it is decoded; otherwise it stays as it is. The
    // third character is never read past the end, and the digits are skipped after decoding.
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  if (path.empty() || path[0] != '/') throw formats::Exception(formats::Tr("the desktop portal gave no file"));
  return path;
}

// Whether a file lies directly in one of the temporary folders, where a portal leaves pictures
// nobody else keeps.
bool InTemporaryFolder(const std::filesystem::path& file) {
  std::error_code error;
  // Both sides are resolved through symbolic links before comparing, so a linked temporary folder
  // still matches. Only the parent is compared, so a file in a subfolder does not count.
  const std::filesystem::path folder = std::filesystem::canonical(file.parent_path(), error);
  if (error) return false;
  const char* folders[] = {std::getenv("TMPDIR"), "/tmp", "/var/tmp", std::getenv("XDG_RUNTIME_DIR")};
  for (const char* candidate : folders) {
    if (!candidate || !*candidate) continue;
    const std::filesystem::path temporary = std::filesystem::canonical(candidate, error);
    if (!error && temporary == folder) return true;
  }
  return false;
}

// The picture's colours as the screen showed them; parts no monitor covers, which a portal may
// leave transparent, stay black as on X11.
void ReadPicture(const std::string& path, formats::TBitmap& bitmap) {
  formats::TPNGObject png;
  png.LoadFromFile(path);
  const formats::TChunkIHDR* header = png.Header();
  if (!header) throw formats::Exception(formats::Tr("the desktop portal gave an empty picture"));
  // Takes the colour plane alone, without blending in the transparency, then brings it to the 24
  // bits that callers copy by.
  bitmap.Assign(header->ColorPlane());
  bitmap.SetPixelFormat(formats::pf24bit);
}

// The portal's file, removed once read (or not) when it lies in a temporary folder.
struct TTemporaryPicture {
  std::string Path;
  ~TTemporaryPicture() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (InTemporaryFolder(Path)) std::filesystem::remove(Path, ignored);
  }
};

std::string NewToken() {
  // The process number and the counter give each request its own path, also when several threads
  // ask at once.
  static std::atomic<unsigned> counter{0};
  return "kolbrix" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

}  // namespace

std::string PortalUnavailable() {
  try {
    TBus bus;
    TBusError error;
    uint32_t version = 0;
    // Any version will do; reading the property only shows that the portal has the Screenshot
    // interface.
    if (SdBus().sd_bus_get_property_trivial(bus.Get(), kPortal, kPortalPath, kScreenshot, "version", &error.Error, 'u',
                                            &version) < 0)
      return MeansNoPortal(error.Error) ? NoPortal() : formats::Tr("the desktop portal does not answer");
    return {};
  } catch (const EPortalUnavailable& e) {
    return e.what();
  }
}

void TakePortalScreenshot(bool interactive, int timeoutMs, formats::TBitmap& bitmap) {
  TBus bus;
  const std::string token = NewToken();
  // Declared after the bus and before the slots: destruction runs backwards, so the subscriptions
  // end while the response they write to and the bus still exist.
  TResponse response;
  TSlot expected, announced;
  const std::string path = RequestPath(bus.Get(), token);
  ListenForResponse(bus.Get(), path, response, expected);
  // Portals before version 0.9 answer on a path of their own choosing.
  const std::string handle = SendRequest(bus.Get(), token, interactive);
  // Both subscriptions fill the same response, so it does not matter which path the answer comes
  // on.
  if (handle != path) ListenForResponse(bus.Get(), handle, response, announced);
  WaitForResponse(bus.Get(), response, timeoutMs);
  if (response.Code == 1) throw ECaptureCancelled(formats::Tr("The screen capture was cancelled."));
  if (response.Code != 0) throw ECaptureCancelled(formats::Tr("The desktop refused the screen capture."));
  // Made before reading, so the file is also cleared away when the picture cannot be decoded.
  const TTemporaryPicture picture{FilePath(response.Uri)};
  ReadPicture(picture.Path, bitmap);
}

}  // namespace kolbrix::screen::portal
