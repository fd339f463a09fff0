/*
 * Keeps two process-wide registries, one from file extensions to graphic classes and one from
 * clipboard format numbers to them, and a table that numbers clipboard format names. Registrations
 * are appended and lookups run from the end, so a later entry hides an earlier one without erasing
 * it. Unregistering a class clears it and its descendants from both registries.
 */
#include "formats/core/FileFormats.h"

#include <algorithm>

#include "formats/core/Bitmap.h"

namespace kolbrix::formats {

namespace {

// Named clipboard formats get numbers from 0xC000 upwards, as the desktop's own do.
std::vector<std::string>& ClipboardFormatNames() {
  static std::vector<std::string> names;
  return names;
}

constexpr uint16_t kFirstNamedFormat = 0xC000;

}  // namespace

TFileFormatsList& TFileFormatsList::Instance() {
  static TFileFormatsList list;
  return list;
}

void TFileFormatsList::Add(const std::string& extension, const std::string& description,
                           const TGraphicClass& graphicClass) {
  // Only the address of graphicClass is kept, so the class record must outlive the list. FindExt
  // relies on the extension being lowered here.
  entries_.push_back({LowerCase(extension), description, &graphicClass});
}

const TGraphicClass* TFileFormatsList::FindExt(const std::string& extension) const {
  const std::string wanted = LowerCase(extension);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->Extension == wanted) return it->GraphicClass;
  return nullptr;
}

void TFileFormatsList::Remove(const TGraphicClass& graphicClass) {
  // InheritsFrom also holds for the class itself. An earlier entry for the same extension shows
  // again if its class stays.
  std::erase_if(entries_, [&](const TFileFormat& e) { return e.GraphicClass->InheritsFrom(graphicClass); });
}

// With png registered before gif, masks becomes "*.gif;*.png" and filter "Tous
// (*.gif;*.png)|*.gif;*.png|", followed by the gif entry and then the png one.
void TFileFormatsList::BuildFilterStrings(const TGraphicClass& graphicClass, std::string& filter,
                                          std::string& masks) const {
  filter.clear();
  masks.clear();
  int kept = 0;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->GraphicClass->InheritsFrom(graphicClass) || it->Extension.empty()) continue;
    if (kept++ > 0) {
      filter += "|";
      masks += ";";
    }
    filter += it->Description + " (*." + it->Extension + ")|*." + it->Extension;
    masks += "*." + it->Extension;
  }
  // The combined entry goes in front once the loop has gathered the masks; with a single entry it
  // would only repeat it.
  if (kept > 1) filter = "Tous (" + masks + ")|" + masks + "|" + filter;
}

TClipboardFormats& TClipboardFormats::Instance() {
  static TClipboardFormats formats;
  return formats;
}

// The metafile formats are left out with the metafile class.
TClipboardFormats::TClipboardFormats() { Add(CF_BITMAP, TBitmap::ClassInfo()); }

void TClipboardFormats::Add(uint16_t format, const TGraphicClass& graphicClass) {
  entries_.push_back({format, &graphicClass});
}

const TGraphicClass* TClipboardFormats::FindFormat(uint16_t format) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->Format == format) return it->GraphicClass;
  return nullptr;
}

void TClipboardFormats::Remove(const TGraphicClass& graphicClass) {
  std::erase_if(entries_, [&](const TClipboardFormat& e) { return e.GraphicClass->InheritsFrom(graphicClass); });
}

void RegisterFileFormat(const std::string& extension, const std::string& description,
                        const TGraphicClass& graphicClass) {
  TFileFormatsList::Instance().Add(extension, description, graphicClass);
}

void RegisterClipboardFormat(uint16_t format, const TGraphicClass& graphicClass) {
  TClipboardFormats::Instance().Add(format, graphicClass);
}

void UnregisterGraphicClass(const TGraphicClass& graphicClass) {
  TFileFormatsList::Instance().Remove(graphicClass);
  TClipboardFormats::Instance().Remove(graphicClass);
}

bool SupportsClipboardFormat(uint16_t format) { return TClipboardFormats::Instance().FindFormat(format) != nullptr; }

uint16_t RegisterClipboardFormatName(const std::string& name) {
  std::vector<std::string>& names = ClipboardFormatNames();
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) it = names.insert(names.end(), name);
  // The number is 0xC000 plus the name's index, so the second name gets 0xC001. Names are never
  // removed or reordered, which keeps numbers already handed out valid.
  return static_cast<uint16_t>(kFirstNamedFormat + (it - names.begin()));
}

std::string ClipboardFormatName(uint16_t format) {
  const std::vector<std::string>& names = ClipboardFormatNames();
  // The first test keeps the index from going negative. With two names, 0xC002 gives an empty
  // string.
  if (format < kFirstNamedFormat || format - kFirstNamedFormat >= static_cast<int>(names.size())) return {};
  return names[format - kFirstNamedFormat];
}

std::string ExtensionOf(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.b/c" gives nothing, while "x.tar.gz"
  // gives "gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace kolbrix::formats
