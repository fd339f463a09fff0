#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

struct TFileFormat {
  std::string Extension;  // lower case
  std::string Description;
  const TGraphicClass* GraphicClass = nullptr;
};

// The process-wide map from file extensions to graphic classes, filled by RegisterFileFormats;
// the last registration of an extension wins.
class TFileFormatsList {
 public:
  static TFileFormatsList& Instance();

  void Add(const std::string& extension, const std::string& description, const TGraphicClass& graphicClass);
  // The class for an extension (any case, without dot), or none.
  const TGraphicClass* FindExt(const std::string& extension) const;
  // Removes every entry whose class is graphicClass or derives from it.
  void Remove(const TGraphicClass& graphicClass);
  // An open-dialog filter and a list of masks for graphicClass and the classes derived from it.
  void BuildFilterStrings(const TGraphicClass& graphicClass, std::string& filter, std::string& masks) const;
  const std::vector<TFileFormat>& Entries() const { return entries_; }

 private:
  TFileFormatsList() = default;
  std::vector<TFileFormat> entries_;
};

struct TClipboardFormat {
  uint16_t Format = 0;
  const TGraphicClass* GraphicClass = nullptr;
};

class TClipboardFormats {
 public:
  static TClipboardFormats& Instance();
  void Add(uint16_t format, const TGraphicClass& graphicClass);
  // Searching from the last entry.
  const TGraphicClass* FindFormat(uint16_t format) const;
  void Remove(const TGraphicClass& graphicClass);
  const std::vector<TClipboardFormat>& Entries() const { return entries_; }

 private:
  TClipboardFormats();
  std::vector<TClipboardFormat> entries_;
};

void RegisterFileFormat(const std::string& extension, const std::string& description,
                        const TGraphicClass& graphicClass);
void RegisterClipboardFormat(uint16_t format, const TGraphicClass& graphicClass);
void UnregisterGraphicClass(const TGraphicClass& graphicClass);
bool SupportsClipboardFormat(uint16_t format);
// The number of a named clipboard format ("GIF Image"), the same for the same name during a run.
uint16_t RegisterClipboardFormatName(const std::string& name);
// The name of a format made by RegisterClipboardFormatName, empty for others.
std::string ClipboardFormatName(uint16_t format);

// The text after the last dot of a file name's last part, as written, without the dot; empty
// when that part has no dot.
std::string ExtensionOf(const std::string& fileName);
std::string LowerCase(std::string text);

}  // namespace kolbrix::formats
