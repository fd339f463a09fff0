// Icons are drawn as the view draws them: the AND and XOR masks over a small canvas.
#include "FuzzTarget.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/icon/IconGraphic.h"

using namespace kolbrix::formats;

KOLBRIX_FUZZ_TARGET(Icon) {
  return kolbrix::fuzz::ReadWith<TIcon>(data, size, [](const TIcon& icon) {
    TBitmap canvas(40, 24, pf24bit);
    canvas.Canvas().StretchDraw(Rect(-3, -2, 45, 20), icon);
  });
}
