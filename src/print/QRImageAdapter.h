#pragma once

#include "formats/core/Graphic.h"
#include "formats/core/Picture.h"
#include "view/ReportImageLayout.h"

class QPainter;

namespace kolbrix::print {

// The picture item of a report page: a box in report units inside its band that prints its
// own copy of a picture, fitted or at the size it has on the screen.
class TQRImageAdapter {
 public:
  TQRImageAdapter() = default;
  TQRImageAdapter(const TQRImageAdapter&) = delete;
  TQRImageAdapter& operator=(const TQRImageAdapter&) = delete;

  const formats::TPicture& Picture() const { return picture_; }
  // Keeps a copy of the picture.
  void SetPicture(const formats::TPicture& picture) { picture_.Assign(picture); }

  // Position and size in the band, Stretch and Center.
  view::TReportImageItem Item;
  // What an empty item prints.
  formats::TColor Color = formats::clWhite;

  // Prints the item of a band placed at (bandLeft, bandTop) report units, onto a painter whose
  // device shows the paper from its top-left corner in its own pixels.
  void Print(QPainter& painter, double bandLeft, double bandTop) const;

 private:
  formats::TPicture picture_;
};

}  // namespace kolbrix::print
