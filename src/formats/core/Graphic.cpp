/*
 * Supplies the behaviour graphics share unless their class overrides it: copying, comparing,
 * change notices and file access. File reading and writing open the file and hand over to the
 * class's own ReadStream and WriteStream, while the clipboard defaults refuse every format.
 */
#include "formats/core/Graphic.h"

#include "formats/core/Exceptions.h"
#include "formats/core/SafeFileWriter.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

const TGraphicClass& TGraphic::ClassInfo() {
  static const TGraphicClass info{"TGraphic", nullptr, nullptr};
  return info;
}

std::unique_ptr<TGraphic> TGraphic::Clone() const {
  std::unique_ptr<TGraphic> copy = ClassType().Create();
  copy->Assign(*this);
  return copy;
}

void TGraphic::Assign(const TGraphic& source) {
  // The source gets the last word: its AssignTo may know this class even when this class does not
  // know the source. The base AssignTo returns false, which leads to the exception.
  if (source.AssignTo(*this)) return;
  throw Exception(FormatText("Impossible d'affecter un %.*s à un %.*s", static_cast<int>(source.ClassName().size()),
                             source.ClassName().data(), static_cast<int>(ClassName().size()), ClassName().data()));
}

bool TGraphic::AssignTo(TGraphic&) const { return false; }

void TGraphic::Changed() {
  // Set before the handler runs, so OnChange already sees Modified() as true and may reset it.
  modified_ = true;
  if (OnChange) OnChange(*this);
}

bool TGraphic::Equals(const TGraphic& graphic) const {
  if (&graphic.ClassType() != &ClassType()) return false;
  // Two empty graphics of one class are equal, and an empty one never equals a filled one; neither
  // case needs the streams.
  if (GetEmpty() || graphic.GetEmpty()) return GetEmpty() == graphic.GetEmpty();
  TMemoryStream mine, theirs;
  SaveToStream(mine);
  graphic.SaveToStream(theirs);
  return mine.Bytes() == theirs.Bytes();
}

void TGraphic::SetTransparent(bool value) {
  // Setting the value it already has neither marks the graphic modified nor calls OnChange.
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

void TGraphic::ReadFile(const std::string& fileName, const TReadContext& context) {
  TFileStream stream(fileName, fmOpenRead);
  ReadStream(stream, context);
}

void TGraphic::WriteFile(const std::string& fileName, const TWriteContext& context) const {
  // Checked before the writer exists, so a refusal leaves the target alone.
  if (!CanSave())
    throw Exception(FormatText("Impossible d'enregistrer un %.*s : ce format est seulement lu",
                               static_cast<int>(ClassName().size()), ClassName().data()));
  TSafeFileWriter writer(fileName);
  WriteStream(writer.Stream(), context);
  // Reached only when WriteStream returns; an exception from it skips the commit, and the target
  // keeps its old content.
  writer.Commit();
}

void TGraphic::ReadClipboardFormat(uint16_t, const std::vector<uint8_t>&, const TPalette&, const TReadContext&) {
  throw EInvalidGraphic(kUnsupportedClipboardFormat);
}

void TGraphic::SaveToClipboardFormat(uint16_t&, std::vector<uint8_t>&, TPalette&) const {
  throw EInvalidGraphic(kUnsupportedClipboardFormat);
}

void TGraphic::Progress(TProgressStage stage, int percentDone, const std::string& message) {
  if (OnProgress) OnProgress(*this, stage, percentDone, message);
}

}  // namespace kolbrix::formats
