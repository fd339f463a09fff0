#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "formats/core/Graphic.h"
#include "formats/core/ImageFacts.h"
#include "formats/core/RowReader.h"

namespace kolbrix::formats {

// One setting of a format's writer, an integer in a range. The converter offers it as the
// option --NAME VALUE; settings of the same name in several formats are one option.
struct TWriterSetting {
  std::string_view Name = {};
  int Minimum = 0;
  int Maximum = 0;
  int Default = 0;
  std::string_view Description = {};  // one line, for --help

  bool Accepts(int value) const { return value >= Minimum && value <= Maximum; }
};

// The values chosen for the writers' settings, by name; a setting not chosen has its default,
// which is how the program's save commands write.
class TWriteOptions {
 public:
  int Value(const TWriterSetting& setting) const;
  void Set(std::string_view name, int value);

 private:
  std::map<std::string, int, std::less<>> chosen_;
};

// Writes a graphic into a file of one format.
using TFormatWriter = void (*)(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
                               const TWriteContext& context);

// Writes a picture read row by row into a file of one format: the bytes the format's writer
// writes from the whole picture, holding a strip of it.
using TRowWriter = void (*)(TRowReader& rows, const std::string& fileName, const TWriteOptions& options,
                            const TWriteContext& context);

struct TFormatExtension {
  std::string_view Extension = {};    // lower case, without the dot
  std::string_view Description = {};  // as the extension registry lists it
  // The desktop's name for the files; none where the extension means other files to the desktop.
  std::string_view MimeType = {};
  bool Written = false;  // a file with this extension is written in the format
  // Registered in the first round, with the formats' own classes, before the extensions the
  // bitmap readers take.
  bool FirstRound = false;
};

// What one file format is: the extensions its files carry, the class that opens them and,
// when the program writes the format, how.
struct TFormatDescriptor {
  std::string_view Name = {};
  // The first extension is the one a file saved in the format gets.
  std::span<const TFormatExtension> Extensions = {};
  const TGraphicClass& (*GraphicClass)() = nullptr;
  // Tells what a file holds from its header alone; none where only a decode tells it.
  TFactsReader ReadFacts = nullptr;
  // Reads a file row by row where the format's layout allows; none where only the whole picture
  // is read.
  TRowOpener OpenRows = nullptr;
  // None for a format that is only read.
  TFormatWriter Writer = nullptr;
  // Writes rows as they are read, where the format's writer can; none where it needs the whole
  // picture.
  TRowWriter WriteRows = nullptr;
  std::span<const TWriterSetting> Settings = {};
  // The class that writes, where it is not the one that opens; the registry lists it under the
  // first extension with its own description.
  const TGraphicClass& (*WriterClass)() = nullptr;
  std::string_view WriterDescription = {};
  // How the program's file dialogs name the format; empty for a format they do not offer.
  std::string_view DialogCaption = {};
  // The writer takes only bitmaps (the readers' graphics among them): the save command refuses
  // any other graphic before writing.
  bool WritesBitmapsOnly = false;
  // The graphic draws through its own mask, whatever transparency the view asks for.
  bool KeepsItsTransparency = false;
  // A format of today: the file dialogs offer it after the formats of the program's first
  // version, and the open dialog in one entry with the other formats of today.
  bool Recent = false;

  bool CanWrite() const { return Writer != nullptr; }
  // Every file the program writes is written here, asking the questions of context.
  void Write(const TGraphic& image, const std::string& fileName, const TWriteOptions& options,
             const TWriteContext& context) const;
  std::string_view MainExtension() const { return Extensions.front().Extension; }
  // The entry of an extension (any case, without the dot), or none.
  const TFormatExtension* FindExtension(std::string_view extension) const;
  bool Writes(std::string_view extension) const;
};

}  // namespace kolbrix::formats
