/*
 * Wraps the SANE C interface, reached through function pointers found at run time, in a library
 * object and device objects. Load fills the table of entry points, Initialise must succeed before
 * Devices or Open give anything, and each opened device shares the table and closes its own
 * handle. Settings are looked up by name and pass as texts, converted to and from SANE's words
 * here. A scan goes through Start, FrameFormat and repeated Read calls until the end of the frame.
 */
#include "scan/SaneLibrary.h"

#include <dlfcn.h>
#include <sane/sane.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

namespace kolbrix::scan {

// The decltypes take the signatures from sane.h without using the functions themselves, so the
// program needs no link to the library.
struct TSaneEntryPoints {
  decltype(&::sane_init) Init = nullptr;
  decltype(&::sane_exit) Exit = nullptr;
  decltype(&::sane_get_devices) GetDevices = nullptr;
  decltype(&::sane_open) Open = nullptr;
  decltype(&::sane_close) Close = nullptr;
  decltype(&::sane_get_option_descriptor) GetOptionDescriptor = nullptr;
  decltype(&::sane_control_option) ControlOption = nullptr;
  decltype(&::sane_get_parameters) GetParameters = nullptr;
  decltype(&::sane_start) Start = nullptr;
  decltype(&::sane_read) Read = nullptr;
  decltype(&::sane_cancel) Cancel = nullptr;
};

namespace {

template <typename T>
bool Resolve(void* module, const char* symbol, T& entry) {
  entry = reinterpret_cast<T>(dlsym(module, symbol));
  return entry != nullptr;
}

// Gives the shortest text that reads back as the same number, whatever the locale: 300.0 becomes
// "300". The longest such text fits in 32 characters.
std::string NumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::optional<double> ParseNumber(const std::string& text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "300dpi", " 300" and an empty text all give none.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A fixed-point word counts in 1/65536: 98304 reads as "1.5", while the same word in an integer
// setting stays "98304".
std::string WordText(SANE_Value_Type type, SANE_Word word) {
  return type == SANE_TYPE_FIXED ? NumberText(SANE_UNFIX(word)) : std::to_string(word);
}

// Round figures a range offers, for example the usual resolutions between its bounds.
std::vector<std::string> RangeValues(const SANE_Option_Descriptor& option, const std::string& current) {
  const SANE_Range& range = *option.constraint.range;
  const auto unfix = [&](SANE_Word w) { return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
  const double low = unfix(range.min);
  const double high = unfix(range.max);
  // The set sorts the figures and drops duplicates. A range of 75 to 600 now at 240 gives 75, 100,
  // 150, 200, 240, 300, 400, 600.
  std::set<double> values{low, high};
  for (const double v : {50.0, 75.0, 100.0, 150.0, 200.0, 300.0, 400.0, 600.0, 1200.0, 2400.0, 4800.0})
    if (v > low && v < high) values.insert(v);
  if (const auto c = ParseNumber(current)) values.insert(*c);
  std::vector<std::string> texts;
  for (const double v : values) texts.push_back(NumberText(v));
  return texts;
}

// Numeric settings may also be arrays of words, which have no text form here; Option and SetOption
// turn them away with this test.
bool IsSingleWord(const SANE_Option_Descriptor& option) {
  return option.size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

}  // namespace

TSaneDevice::TSaneDevice(std::shared_ptr<const TSaneEntryPoints> sane, void* handle, std::string name)
    : sane_(std::move(sane)), handle_(handle), name_(std::move(name)) {}

// The shared table stays valid by itself, but the code it points to is unloaded with the
// TSaneLibrary, so a device must be destroyed before its library.
TSaneDevice::~TSaneDevice() { sane_->Close(handle_); }

int TSaneDevice::OptionIndex(const std::string& name) const {
  SANE_Int count = 0;
  if (sane_->ControlOption(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  // Option 0 holds the number of options, itself included, so the named ones run from 1 to count -
  // 1. The search is made anew on each call because setting one option can activate or deactivate
  // others.
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* option = sane_->GetOptionDescriptor(handle_, i);
    if (option && option->name && name == option->name && SANE_OPTION_IS_ACTIVE(option->cap)) return i;
  }
  return -1;
}

std::optional<std::string> TSaneDevice::Option(const std::string& name) const {
  const int index = OptionIndex(name);
  if (index < 0) return std::nullopt;
  const SANE_Option_Descriptor& option = *sane_->GetOptionDescriptor(handle_, index);
  if (option.size <= 0) return std::nullopt;
  // The extra zero byte ends a string value even if the device fills the whole size.
  std::vector<char> value(static_cast<std::size_t>(option.size) + 1, 0);
  if (sane_->ControlOption(handle_, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
    return std::nullopt;
  switch (option.type) {
    case SANE_TYPE_STRING: return std::string(value.data());
    case SANE_TYPE_BOOL:
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
      if (!IsSingleWord(option)) return std::nullopt;
      SANE_Word word;
      std::memcpy(&word, value.data(), sizeof word);
      if (option.type == SANE_TYPE_BOOL) return std::string(word ? "yes" : "no");
      return WordText(option.type, word);
    }
    default: return std::nullopt;
  }
}

std::optional<TSaneChoices> TSaneDevice::OptionChoices(const std::string& name) const {
  const auto current = Option(name);
  if (!current) return std::nullopt;
  // Option has just found this name active and read it, so the index is looked up again without a
  // test.
  const SANE_Option_Descriptor& option = *sane_->GetOptionDescriptor(handle_, OptionIndex(name));
  TSaneChoices choices{*current, {}};
  switch (option.constraint_type) {
    case SANE_CONSTRAINT_STRING_LIST:
      for (const SANE_String_Const* s = option.constraint.string_list; *s; ++s) choices.Values.emplace_back(*s);
      break;
    case SANE_CONSTRAINT_WORD_LIST:
      // The first word of the list is its length, and the values follow it.
      for (SANE_Int i = 1; i <= option.constraint.word_list[0]; ++i)
        choices.Values.push_back(WordText(option.type, option.constraint.word_list[i]));
      break;
    case SANE_CONSTRAINT_RANGE: choices.Values = RangeValues(option, *current); break;
    default: choices.Values = {*current};
  }
  // The current value is always among the choices. A list of 100, 200, 300 on a device now at 150
  // becomes 150, 100, 200, 300.
  if (std::find(choices.Values.begin(), choices.Values.end(), *current) == choices.Values.end())
    choices.Values.insert(choices.Values.begin(), *current);
  return choices;
}

bool TSaneDevice::SetOption(const std::string& name, const std::string& value) {
  const int index = OptionIndex(name);
  if (index < 0) return false;
  const SANE_Option_Descriptor& option = *sane_->GetOptionDescriptor(handle_, index);
  if (!SANE_OPTION_IS_SETTABLE(option.cap)) return false;
  if (option.type == SANE_TYPE_STRING) {
    // The option's size includes the terminating zero, so a size of 8 takes at most 7 characters.
    if (value.size() >= static_cast<std::size_t>(option.size)) return false;
    // Copied because the call takes a writable buffer and may put the value it really chose into
    // it.
    std::vector<char> text(value.begin(), value.end());
    text.push_back('\0');
    return sane_->ControlOption(handle_, index, SANE_ACTION_SET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD;
  }
  if (!IsSingleWord(option)) return false;
  SANE_Word word = 0;
  if (option.type == SANE_TYPE_BOOL) {
    if (value != "yes" && value != "no") return false;
    word = value == "yes" ? SANE_TRUE : SANE_FALSE;
  } else if (option.type == SANE_TYPE_INT || option.type == SANE_TYPE_FIXED) {
    // A fixed-point word holds 16 bits of whole part, an integer word 32.
    const double limit = option.type == SANE_TYPE_FIXED ? 32767.0 : 2147483647.0;
    const auto number = ParseNumber(value);
    if (!number || *number < -limit || *number > limit) return false;
    // The range test above has to come first, as converting a number the word cannot hold is
    // undefined. An integer setting drops the fraction: "300.7" sets 300.
    word = option.type == SANE_TYPE_FIXED ? SANE_FIX(*number) : static_cast<SANE_Word>(*number);
  } else {
    return false;
  }
  // A device may round what it is given, and with no info word asked for, true does not promise
  // the exact value. Option reads back what was taken.
  return sane_->ControlOption(handle_, index, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
}

TSaneStart TSaneDevice::Start() {
  switch (sane_->Start(handle_)) {
    case SANE_STATUS_GOOD: return TSaneStart::Started;
    // An empty feeder is kept apart from failure, so a caller can treat it as the normal end of a
    // stack.
    case SANE_STATUS_NO_DOCS: return TSaneStart::NoDocument;
    default: return TSaneStart::Failed;
  }
}

std::optional<TSaneFrameFormat> TSaneDevice::FrameFormat() const {
  SANE_Parameters p{};
  if (sane_->GetParameters(handle_, &p) != SANE_STATUS_GOOD) return std::nullopt;
  TSaneFrameFormat format;
  switch (p.format) {
    case SANE_FRAME_GRAY: format.Kind = TSaneFrameKind::Gray; break;
    case SANE_FRAME_RGB: format.Kind = TSaneFrameKind::Rgb; break;
    case SANE_FRAME_RED: format.Kind = TSaneFrameKind::Red; break;
    case SANE_FRAME_GREEN: format.Kind = TSaneFrameKind::Green; break;
    case SANE_FRAME_BLUE: format.Kind = TSaneFrameKind::Blue; break;
    default: format.Kind = TSaneFrameKind::Other;
  }
  // A device that sends colours as separate red, green and blue frames reports false until the
  // last of them.
  format.LastFrame = p.last_frame != SANE_FALSE;
  format.BytesPerLine = p.bytes_per_line;
  format.PixelsPerLine = p.pixels_per_line;
  format.Lines = p.lines;
  format.Depth = p.depth;
  return format;
}

TSaneRead TSaneDevice::Read(uint8_t* buffer, std::size_t size, std::size_t& count) {
  SANE_Int length = 0;
  // SANE_Int has 32 bits; the cap of 1073741824 bytes keeps a larger size from overflowing it, and
  // the caller simply reads again.
  const auto request = static_cast<SANE_Int>(std::min<std::size_t>(size, 1 << 30));
  const SANE_Status status = sane_->Read(handle_, buffer, request, &length);
  // Data may come with a count of 0, which is not the end of the frame; only EndOfFrame says that.
  count = status == SANE_STATUS_GOOD && length > 0 ? static_cast<std::size_t>(length) : 0;
  if (status == SANE_STATUS_GOOD) return TSaneRead::Data;
  if (status == SANE_STATUS_EOF) return TSaneRead::EndOfFrame;
  return TSaneRead::Failed;
}

void TSaneDevice::Cancel() { sane_->Cancel(handle_); }

TSaneLibrary::TSaneLibrary(void* module, std::shared_ptr<TSaneEntryPoints> sane)
    : module_(module), sane_(std::move(sane)) {}

std::unique_ptr<TSaneLibrary> TSaneLibrary::Load(const std::string& fileName) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
  // the library's symbols from serving modules loaded afterwards.
  void* module = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  auto sane = std::make_shared<TSaneEntryPoints>();
  const bool complete = Resolve(module, "sane_init", sane->Init) && Resolve(module, "sane_exit", sane->Exit) &&
                        Resolve(module, "sane_get_devices", sane->GetDevices) &&
                        Resolve(module, "sane_open", sane->Open) && Resolve(module, "sane_close", sane->Close) &&
                        Resolve(module, "sane_get_option_descriptor", sane->GetOptionDescriptor) &&
                        Resolve(module, "sane_control_option", sane->ControlOption) &&
                        Resolve(module, "sane_get_parameters", sane->GetParameters) &&
                        Resolve(module, "sane_start", sane->Start) && Resolve(module, "sane_read", sane->Read) &&
                        Resolve(module, "sane_cancel", sane->Cancel);
  if (!complete) {
    dlclose(module);
    return nullptr;
  }
  // The constructor is private, out of reach of make_unique.
  return std::unique_ptr<TSaneLibrary>(new TSaneLibrary(module, std::move(sane)));
}

TSaneLibrary::~TSaneLibrary() {
  // Exit is code of the module, so it has to run before the unloading, and only after an Init that
  // succeeded.
  if (initialised_) sane_->Exit();
  dlclose(module_);
}

bool TSaneLibrary::Initialise() {
  // A failed attempt leaves the flag false, so the next call tries again; after a success Init is
  // not repeated.
  if (!initialised_) {
    SANE_Int version = 0;
    initialised_ = sane_->Init(&version, nullptr) == SANE_STATUS_GOOD;
  }
  return initialised_;
}

std::vector<TSaneDeviceInfo> TSaneLibrary::Devices() const {
  std::vector<TSaneDeviceInfo> devices;
  const SANE_Device** list = nullptr;
  if (!initialised_ || sane_->GetDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices;
  // The list belongs to the library and lasts only until its next device query or its exit, so the
  // texts are copied, a null one as empty.
  const auto text = [](SANE_String_Const s) { return std::string(s ? s : ""); };
  for (const SANE_Device** d = list; *d; ++d)
    devices.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model)});
  return devices;
}

std::unique_ptr<TSaneDevice> TSaneLibrary::Open(const std::string& name) const {
  SANE_Handle handle = nullptr;
  if (!initialised_ || sane_->Open(name.c_str(), &handle) != SANE_STATUS_GOOD || !handle) return nullptr;
  return std::make_unique<TSaneDevice>(sane_, handle, name);
}

}  // namespace kolbrix::scan
