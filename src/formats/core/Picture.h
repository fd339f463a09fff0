#pragma once

#include <functional>
#include <memory>
#include <string>

#include "formats/core/Graphic.h"

namespace kolbrix::formats {

class TBitmap;

// Holds at most one graphic: what the views, the document and the dialogs work on.
class TPicture {
 public:
  TPicture() = default;
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return graphic_.get(); }
  // Stores a copy of value (a new instance of its own class); none clears.
  void SetGraphic(const TGraphic* value);
  // The graphic as a bitmap; a graphic that is not a bitmap is discarded for a new empty one.
  TBitmap& Bitmap();
  int Width() const;
  int Height() const;

  // Chooses the class by the name's extension; when that class refuses the file and its content
  // shows another format, reads it as that format. On failure the previous graphic stays.
  void LoadFromFile(const std::string& fileName, const TReadContext& context = DefaultReadContext());
  // After a file was read as the format its content shows, not its extension: the extension of
  // that format (the file's name lies); empty otherwise.
  const std::string& ContentExtension() const { return contentExtension_; }
  void SaveToFile(const std::string& fileName, const TWriteContext& context = DefaultWriteContext()) const;
  void Assign(const TPicture& source);
  void Assign(const TGraphic* source);
  void LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                               const TReadContext& context = DefaultReadContext());
  void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const;

  std::function<void(TPicture&)> OnChange;
  TProgressEvent OnProgress;

 private:
  void Adopt(std::unique_ptr<TGraphic> graphic, std::string contentExtension = {});
  void Changed();
  std::unique_ptr<TGraphic> ReadFile(const TGraphicClass& graphicClass, const std::string& fileName,
                                     const TReadContext& context) const;
  std::unique_ptr<TGraphic> graphic_;
  std::string contentExtension_;
};

}  // namespace kolbrix::formats
