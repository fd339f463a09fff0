#include "view/DrawRect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kolbrix::view {

using formats::TRect;

namespace {

// Rectangle edges are kept in 64 bits while they are computed, so that extreme zoom factors
// cannot overflow, and brought back into the int range at the end.
struct TWideRect {
  int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

int ToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int64_t TruncToWide(long double value) {
  constexpr long double kLimit = 4.0e18L;
  return static_cast<int64_t>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

// The proportional reduction of a picture that does not fit into the client; a fitting picture
// keeps its size.
void FitProportionally(int64_t& w, int64_t& h, int clientWidth, int clientHeight) {
  if (w <= clientWidth && h <= clientHeight) return;
  if (w <= 0 || h <= 0) {
    w = clientWidth;
    h = clientHeight;
    return;
  }
  const double aspect = static_cast<double>(w) / static_cast<double>(h);
  if (w > h) {
    w = clientWidth;
    h = static_cast<int64_t>(std::trunc(clientWidth / aspect));
    if (h > clientHeight) {
      h = clientHeight;
      w = static_cast<int64_t>(std::trunc(clientHeight * aspect));
    }
  } else {
    h = clientHeight;
    w = static_cast<int64_t>(std::trunc(clientHeight * aspect));
    if (w > clientWidth) {
      w = clientWidth;
      h = static_cast<int64_t>(std::trunc(clientWidth / aspect));
    }
  }
}

// How much a zoom factor adds to a natural length; relative to the natural size whatever the
// layout chose.
int64_t ZoomGrowth(int naturalLength, int zoom) {
  return TruncToWide(naturalLength * (static_cast<long double>(zoom) / 100.0L)) - naturalLength;
}

}  // namespace

TRect DrawRect(const TViewLayout& layout, int pictureWidth, int pictureHeight, int clientWidth, int clientHeight) {
  int64_t w = pictureWidth;
  int64_t h = pictureHeight;
  if (layout.Proportional) FitProportionally(w, h, clientWidth, clientHeight);

  TWideRect r{0, 0, w, h};
  if (layout.Stretch) {
    r = {0, 0, clientWidth, clientHeight};
  } else if (layout.Center) {
    const int64_t dx = (clientWidth - w) / 2;
    const int64_t dy = (clientHeight - h) / 2;
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  } else {
    r = {0, 0, pictureWidth, pictureHeight};
  }

  const int64_t dx = ZoomGrowth(pictureWidth, layout.ZoomX);
  const int64_t dy = ZoomGrowth(pictureHeight, layout.ZoomY);
  if (layout.Center) {
    r.Left -= dx / 2;
    r.Right += dx / 2;
    r.Top -= dy / 2;
    r.Bottom += dy / 2;
  } else {
    r.Right += dx;
    r.Bottom += dy;
  }
  return {ToInt(r.Left), ToInt(r.Top), ToInt(r.Right), ToInt(r.Bottom)};
}

}  // namespace kolbrix::view
