#pragma once

#include "formats/core/Graphic.h"

// Where the picture item of the print page draws its picture: on screen inside the item, and on
// a page device when the report prints it. Report positions and lengths are in report units of
// a tenth of a millimetre.
namespace kolbrix::view {

struct TReportImageSettings {
  bool Stretch = true;
  bool Center = true;
};

// On screen: the rectangle, in item coordinates, into which the picture is stretched. With
// Stretch a picture larger than the item is shrunk to fit, its aspect kept (never enlarged).
formats::TRect ReportImagePaintRect(const TReportImageSettings& settings, int pictureWidth, int pictureHeight,
                                    int itemWidth, int itemHeight);

// How the report converts its units into the pixels of one page device. Positions are
// measured from the device's origin, which lies at (OriginX, OriginY) device pixels from the
// paper's top-left corner (0 when the device covers the whole paper).
struct TReportDevice {
  double PixelsPerInchX = 96;
  double PixelsPerInchY = 96;
  int OriginX = 0;
  int OriginY = 0;

  int PositionX(double units) const;
  int PositionY(double units) const;
  int LengthX(double units) const;
  int LengthY(double units) const;
};

// The picture item as the report template stores it.
struct TReportImageItem {
  TReportImageSettings Settings;
  double Left = 0;  // report units, inside its band
  double Top = 0;
  double Width = 0;
  double Height = 0;

  // The item's size in pixels of a screen with the given resolution.
  int ScreenWidth(double screenPixelsPerInch) const;
  int ScreenHeight(double screenPixelsPerInch) const;
};

enum class TReportImageDraw {
  FillBox,      // no picture: the item's box is filled with its colour
  Fitted,       // the picture is stretched into Target, which lies inside Box
  NaturalSize,  // the picture is stretched into Target, clipped to Box
};

struct TReportImagePrint {
  TReportImageDraw Draw = TReportImageDraw::FillBox;
  formats::TRect Box;     // the item's box on the device
  formats::TRect Target;  // where the picture goes (equals Box when filling)
};

// The printing step of the item for a picture of the given size in screen pixels (0 x 0 when
// there is none), the band placing the item at (bandLeft, bandTop) report units on the paper.
TReportImagePrint ReportImagePrintRect(const TReportImageItem& item, double bandLeft, double bandTop, int pictureWidth,
                                       int pictureHeight, double screenPixelsPerInch, const TReportDevice& device);

}  // namespace kolbrix::view
