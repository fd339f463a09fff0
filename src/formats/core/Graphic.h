#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/core/ReadContext.h"
#include "formats/core/WriteContext.h"

namespace kolbrix::formats {

class TBitmap;
class TCanvas;
class TGraphic;
class TStream;

// A colour as the desktop stores it: red in the low byte, then green, then blue.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor RGB(uint8_t red, uint8_t green, uint8_t blue) { return red | (green << 8) | (blue << 16); }
constexpr uint8_t GetRValue(TColor color) { return static_cast<uint8_t>(color); }
constexpr uint8_t GetGValue(TColor color) { return static_cast<uint8_t>(color >> 8); }
constexpr uint8_t GetBValue(TColor color) { return static_cast<uint8_t>(color >> 16); }

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
// The part two rectangles share; empty (IsEmpty) when they do not meet.
inline TRect Intersect(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}
// The same rectangle with left above right and top above bottom.
inline TRect Normalized(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

struct TPaletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};
// A logical palette; empty means none.
using TPalette = std::vector<TPaletteEntry>;

inline TColor PaletteColor(const TPaletteEntry& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

enum TProgressStage { psStarting, psRunning, psEnding };

using TNotifyEvent = std::function<void(TGraphic& sender)>;
using TProgressEvent =
    std::function<void(TGraphic& sender, TProgressStage stage, int percentDone, const std::string& message)>;

// A class reference: lets the registry create an empty instance of a class and ask whether a
// class derives from another.
struct TGraphicClass {
  std::string_view Name;
  const TGraphicClass* Parent = nullptr;
  std::unique_ptr<TGraphic> (*Create)() = nullptr;

  bool InheritsFrom(const TGraphicClass& ancestor) const {
    for (const TGraphicClass* c = this; c; c = c->Parent)
      if (c == &ancestor) return true;
    return false;
  }
};

template <typename T>
TGraphicClass MakeGraphicClass(std::string_view name, const TGraphicClass& parent) {
  return {name, &parent, []() -> std::unique_ptr<TGraphic> { return std::make_unique<T>(); }};
}

// The abstract image: every picture of the program is one of these.
class TGraphic {
 public:
  TGraphic() = default;
  virtual ~TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  static const TGraphicClass& ClassInfo();
  virtual const TGraphicClass& ClassType() const = 0;
  std::string_view ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TGraphicClass& ancestor) const { return ClassType().InheritsFrom(ancestor); }
  // A new instance of this object's own class holding a copy of it.
  std::unique_ptr<TGraphic> Clone() const;

  // Copies source into this graphic; when this class does not know source, source is asked to
  // assign itself (AssignTo) and, failing that, the assignment is refused.
  virtual void Assign(const TGraphic& source);
  // Copies this graphic into dest when this class knows how; false otherwise.
  virtual bool AssignTo(TGraphic& dest) const;

  virtual void Changed();
  virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;
  // Pixels that cover the whole graphic and draw opaquely, so that drawing them onto white would
  // give them again: they can be shared instead. None for a graphic that must be drawn.
  virtual const TBitmap* OpaquePixels() const { return nullptr; }
  virtual bool Equals(const TGraphic& graphic) const;
  // What the reader found wrong in the file but could still show (data that end early); empty
  // when nothing. Asking may decode the pixels.
  virtual std::string ReadWarning() const { return {}; }
  // How the pixels as stored are turned to show the picture as it was taken: an EXIF Orientation,
  // 1 (as stored) to 8. The graphic itself keeps the pixels as stored.
  virtual int Orientation() const { return 1; }
  virtual bool GetEmpty() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetWidth() const = 0;
  virtual TPalette GetPalette() const { return {}; }
  virtual void SetPalette(const TPalette&) {}
  virtual bool GetTransparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  virtual void SetHeight(int height) = 0;
  virtual void SetWidth(int width) = 0;

  // Reading keeps to the limits of context and tells whom it names; writing asks its questions.
  void LoadFromFile(const std::string& fileName, const TReadContext& context = DefaultReadContext()) {
    ReadFile(fileName, context);
  }
  // Writes beside the target and renames over it once complete. A class that only reads refuses,
  // and the target is left as it was.
  void SaveToFile(const std::string& fileName, const TWriteContext& context = DefaultWriteContext()) const {
    WriteFile(fileName, context);
  }
  // False for the classes that only read their format: their SaveToStream writes nothing.
  virtual bool CanSave() const { return true; }
  void LoadFromStream(TStream& stream, const TReadContext& context = DefaultReadContext()) {
    ReadStream(stream, context);
  }
  void SaveToStream(TStream& stream, const TWriteContext& context = DefaultWriteContext()) const {
    WriteStream(stream, context);
  }
  void LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                               const TReadContext& context = DefaultReadContext()) {
    ReadClipboardFormat(format, data, palette, context);
  }
  virtual void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data, TPalette& palette) const;

  bool Empty() const { return GetEmpty(); }
  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }
  bool Transparent() const { return GetTransparent(); }
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  virtual void ReadFile(const std::string& fileName, const TReadContext& context);
  virtual void WriteFile(const std::string& fileName, const TWriteContext& context) const;
  virtual void ReadStream(TStream& stream, const TReadContext& context) = 0;
  virtual void WriteStream(TStream& stream, const TWriteContext& context) const = 0;
  virtual void ReadClipboardFormat(uint16_t format, const std::vector<uint8_t>& data, const TPalette& palette,
                                   const TReadContext& context);
  void Progress(TProgressStage stage, int percentDone, const std::string& message = {});

 private:
  bool transparent_ = false;
  bool modified_ = false;
};

}  // namespace kolbrix::formats
