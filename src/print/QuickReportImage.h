#pragma once

#include <string>

#include "print/QRImageAdapter.h"

class QPaintDevice;
class QPrinter;

namespace kolbrix::platform {
class TCurrentPrinter;
}

namespace kolbrix::print {

// The print page: one A4 portrait page with 10 mm margins whose detail band, at the margins,
// holds the picture item QRImage1 (169.33 x 254 mm, 10.32 mm from the band's left and 11.64 mm
// from its top, fitted and centred). The bands are white like the paper and the page footer
// carries nothing, so the item alone is drawn.
class TQuickReportImage {
 public:
  TQuickReportImage();

  static constexpr double kMarginMillimetres = 10;
  // The title of the preview window.
  static constexpr const char* kReportTitle = " Aperçu avant impression";

  TQRImageAdapter QRImage1;

  // Draws the page onto a device that shows the paper from its top-left corner, in the
  // device's own pixels: the same page for the preview, a printer, a PDF file or an image.
  void DrawPage(QPaintDevice& device) const;
  // Sets a printer to the page: paper, orientation, margins, one copy of every page.
  void PreparePrinter(QPrinter& printer) const;

  // Shows the page in the preview window, titled with the report title, on the current
  // printer's settings; returns when the user closes the window.
  void Preview(platform::TCurrentPrinter& printer) const;
  // Prints the page on the current printer, without a progress window. Without a printer
  // nothing is printed and nothing said.
  void Print(platform::TCurrentPrinter& printer) const;
};

}  // namespace kolbrix::print
