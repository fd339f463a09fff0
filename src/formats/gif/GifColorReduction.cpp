/*
 * Turns a bitmap of many colours into 8-bit palette indices in two stages: a colour lookup
 * supplies the palette and the index for a colour, and a dither engine decides which colour to ask
 * for at each pixel. ReduceToPalette ties them together, building the lookup first because the
 * engine keeps a reference to it, then feeding pixels at the column the engine names and calling
 * NextLine after each full row. The octree methods first scan the whole bitmap to build their
 * palette, while the other methods start from a palette that does not depend on the pixels. Pixels
 * are read as 24-bit rows in blue, green, red order.
 */
#include "formats/gif/GifColorReduction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/core/Bitmap.h"
#include "formats/core/Palettes.h"

namespace kolbrix::formats {

namespace {

constexpr int kPaletteSize = 256;

TPaletteEntry Grey(int level) {
  const auto v = static_cast<uint8_t>(level);
  return {v, v, v, 0};
}

TPalette GreyLevels(std::initializer_list<int> levels) {
  TPalette palette;
  for (int level : levels) palette.push_back(Grey(level));
  return palette;
}

// The bitmap itself when it has 24 bits per pixel, else a 24-bit copy kept in holder.
const TBitmap& As24Bit(const TBitmap& bitmap, std::unique_ptr<TBitmap>& holder) {
  // No copy is made here, so the result refers either to the caller's bitmap or to holder, and
  // both must outlive its use.
  if (bitmap.PixelFormat() == pf24bit) return bitmap;
  holder = std::make_unique<TBitmap>();
  holder->Assign(bitmap);
  holder->SetPixelFormat(pf24bit);
  return *holder;
}

// Gervautz-Purgathofer octree: colours are added one by one and the deepest reducible node is
// folded into a leaf whenever there are more leaves than colours wanted.
class TColorQuantizer {
 public:
  TColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(colorBits) {
    std::fill(std::begin(reducible_), std::end(reducible_), -1);
    root_ = NewNode(0);
  }

  void AddColor(int red, int green, int blue) {
    int node = root_;
    // Each level takes one bit of each channel, highest first, as a child number from 0 to 7. For
    // (200, 100, 50) the top bits 1, 0, 0 give child 4 and the next bits 1, 1, 0 give child 6. The
    // walk stops early at a node that was already folded into a leaf.
    for (int level = 0; !nodes_[node].Leaf; ++level) {
      const int shift = 7 - level;
      const int mask = 0x80 >> level;
      const int child = (((red & mask) >> shift) << 2) | (((green & mask) >> shift) << 1) | ((blue & mask) >> shift);
      if (nodes_[node].Children[child] < 0) {
        // The index is kept in a local first because NewNode can grow nodes_ and move its
        // elements; a reference to the parent taken before the call would dangle.
        const int created = NewNode(level + 1);
        nodes_[node].Children[child] = created;
      }
      node = nodes_[node].Children[child];
    }
    TOctreeNode& leaf = nodes_[node];
    ++leaf.PixelCount;
    leaf.Red += red;
    leaf.Green += green;
    leaf.Blue += blue;
    // Folding a node with a single child leaves the leaf count as it was, so one call may not be
    // enough. The loop runs after the pixel is counted, so its colour is part of whatever gets
    // folded.
    while (leafCount_ > maxColors_ && ReduceTree()) {
    }
  }

  // The leaves' colours, depth first with the children in order.
  void AppendColors(TPalette& palette) const { AppendColors(root_, palette); }

 private:
  // Nodes refer to each other by index into nodes_, with -1 for none. Next chains the inner nodes
  // of one level, and the sums are 64 bits wide so that they can hold the channel totals of very
  // many pixels.
  struct TOctreeNode {
    bool Leaf = false;
    uint32_t PixelCount = 0;
    uint64_t Red = 0, Green = 0, Blue = 0;
    int Children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int Next = -1;
  };

  // Reuses a freed slot before growing the vector. A node at depth colorBits_ is a leaf and counts
  // at once; a shallower one goes to the head of its level's list, so the newest node of a level
  // is folded first.
  int NewNode(int level) {
    int index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
      nodes_[index] = TOctreeNode{};
    } else {
      index = static_cast<int>(nodes_.size());
      nodes_.emplace_back();
    }
    if (level >= colorBits_) {
      nodes_[index].Leaf = true;
      ++leafCount_;
    } else {
      nodes_[index].Next = reducible_[level];
      reducible_[level] = index;
    }
    return index;
  }

  // Takes a node from the deepest level that still has inner nodes. Since no deeper inner node
  // exists, its children are all leaves, and their sums can be added up without recursion. Returns
  // false once even the root is a leaf.
  bool ReduceTree() {
    int level = colorBits_ - 1;
    while (level > 0 && reducible_[level] < 0) --level;
    const int index = reducible_[level];
    if (index < 0) return false;
    TOctreeNode& node = nodes_[index];
    // The node must leave the list before it becomes a leaf, otherwise it could be folded again
    // and its slot could be reused while still linked.
    reducible_[level] = node.Next;
    int children = 0;
    for (int& child : node.Children) {
      if (child < 0) continue;
      const TOctreeNode& leaf = nodes_[child];
      node.PixelCount += leaf.PixelCount;
      node.Red += leaf.Red;
      node.Green += leaf.Green;
      node.Blue += leaf.Blue;
      free_.push_back(child);
      child = -1;
      ++children;
    }
    node.Leaf = true;
    // The children vanish and the node itself becomes a leaf: folding three children lowers the
    // count by two.
    leafCount_ -= children - 1;
    return true;
  }

  void AppendColors(int index, TPalette& palette) const {
    const TOctreeNode& node = nodes_[index];
    if (node.Leaf) {
      if (node.PixelCount == 0) {
        palette.push_back({});
      } else {
        // The entry is the mean of the pixels gathered in the leaf, rounded down, so a colour used
        // often pulls it more than a rare one.
        palette.push_back({static_cast<uint8_t>(node.Red / node.PixelCount),
                           static_cast<uint8_t>(node.Green / node.PixelCount),
                           static_cast<uint8_t>(node.Blue / node.PixelCount), 0});
      }
      return;
    }
    for (int child : node.Children)
      if (child >= 0) AppendColors(child, palette);
  }

  int maxColors_;
  int colorBits_;
  std::vector<TOctreeNode> nodes_;
  std::vector<int> free_;
  // Heads of the per-level lists of inner nodes. Eight are enough because colorBits_ is at most 8
  // and nodes at that depth are leaves.
  int reducible_[8];
  int root_ = -1;
  int leafCount_ = 0;
};

// Only prOctree uses paletteBits and only prCustom uses customPalette. prNone and unknown methods
// give null, which the caller has to handle.
std::unique_ptr<TColorLookup> CreateLookup(TPaletteReduction method, const TBitmap& bitmap,
                                           const TPalette* customPalette, int paletteBits) {
  switch (method) {
    case prSystem20: return std::make_unique<TFastColorLookup>(SystemColors20());
    case prHalftone: return std::make_unique<TFastColorLookup>(HalftonePalette256());
    case prSystemGray4: return std::make_unique<TFastColorLookup>(GreyLevels({0, 128, 192, 255}));
    case prMonochrome: return std::make_unique<TMonochromeLookup>();
    case prGray256: return std::make_unique<TGrayScaleLookup>();
    case prCube216: return std::make_unique<TNetscapeColorLookup>();
    case prOctree:
      // The clamp keeps the palette between 2 and 256 colours; a paletteBits of 5 gives 32.
      return std::make_unique<TFastColorLookup>(
          BuildOctreePalette(bitmap, 1 << std::clamp(paletteBits, 1, 8), 8, false));
    case prOctreeSystem: return std::make_unique<TFastColorLookup>(BuildOctreePalette(bitmap, kPaletteSize, 8, true));
    case prCustom: {
      // A missing custom palette becomes an empty one, which ReduceToPalette answers with an empty
      // bitmap. Entries past 256 are dropped because an index has to fit in one byte.
      TPalette palette = customPalette ? *customPalette : TPalette{};
      if (palette.size() > kPaletteSize) palette.resize(kPaletteSize);
      return std::make_unique<TFastColorLookup>(std::move(palette));
    }
    default: return nullptr;
  }
}

}  // namespace

// The cache has one cell for each 15-bit key, and -1 marks a cell not yet resolved. Filling in the
// palette's own colours first makes them map to themselves whatever the pixel order, unless an
// earlier entry shares the cell: with (0, 0, 0) and (7, 7, 7) in the palette, both colours give
// the first.
TFastColorLookup::TFastColorLookup(TPalette palette) : TColorLookup(std::move(palette)), cache_(32768, -1) {
  for (int i = 0; i < Colors(); ++i) {
    const TPaletteEntry& e = Palette()[i];
    int16_t& cell = cache_[Key(e.peRed, e.peGreen, e.peBlue)];
    if (cell < 0) cell = static_cast<int16_t>(i);
  }
}

int TFastColorLookup::Nearest(int red, int green, int blue) const {
  int best = 0;
  // 768 lies above the largest possible distance, 3 * 255 = 765, so the first entry is always
  // accepted. The strict comparison below then keeps the earlier entry on a tie.
  int bestDistance = 3 * 256;
  for (int i = 0; i < Colors(); ++i) {
    const TPaletteEntry& e = Palette()[i];
    const int distance = std::abs(e.peRed - red) + std::abs(e.peGreen - green) + std::abs(e.peBlue - blue);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// The order matters, as Lookup returns 0 for black and 1 for white. The weights add up to 256, so
// a grey of 127 gives 32512 and stays black, while 128 gives 32768 and turns white.
TMonochromeLookup::TMonochromeLookup() : TColorLookup(GreyLevels({0, 255})) {}

// Lookup returns the luminance itself as the index, so the palette needs 256 entries with the grey
// level equal to the index.
TGrayScaleLookup::TGrayScaleLookup() : TColorLookup(GreyPalette(256)) {}

TNetscapeColorLookup::TNetscapeColorLookup()
    : TColorLookup([] {
        // The nesting must match the arithmetic in Lookup, with red counting 36, green 6 and blue
        // 1. For (255, 102, 0) Lookup gives 5 * 36 + 2 * 6 + 0 = 192, which is the entry pushed
        // for r = 5, g = 2, b = 0.
        TPalette palette;
        for (int r = 0; r < 6; ++r)
          for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
              palette.push_back(
                  {static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * b), 0});
        return palette;
      }()) {}

int TDitherEngine::Dither(int red, int green, int blue) {
  const int index = lookup_.Lookup(red, green, blue);
  Advance();
  return index;
}

void TDitherEngine::NextLine() {
  direction_ = -direction_;
  // After a full row the column stands one step outside it, so it is set to the end where the new
  // direction starts: with a width of 5, to 4 for a leftward row and to 0 for a rightward one.
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::vector<TDitherWeight> kernel,
                                                 int divisor)
    : TDitherEngine(width, lookup), kernel_(std::move(kernel)), divisor_(divisor) {
  // The kernel sets the buffer size: the furthest sideways step pads both ends of a row, and the
  // deepest row offset sets how many rows are kept. Floyd-Steinberg at width 10 needs 2 rows of 12
  // cells with 3 channels, 72 integers.
  for (const TDitherWeight& w : kernel_) {
    reach_ = std::max(reach_, std::abs(w.Dx));
    rows_ = std::max(rows_, w.Dy + 1);
  }
  stride_ = static_cast<size_t>(std::max(width, 0)) + 2 * reach_;
  errors_.assign(stride_ * rows_ * 3, 0);
}

// Carried errors are stored multiplied by their weights and divided only here, so small shares are
// not lost one by one. With divisor 16 a sum of 20 adds (20 + 8) / 16 = 1, while -20 adds -12 / 16
// = 0.
int TErrorDiffusionDitherer::Dither(int red, int green, int blue) {
  const int x = Column();
  const int* carried = ErrorCell(0, x);
  const int half = divisor_ / 2;
  // The clamp keeps the values within the range the lookups index with. The error is then measured
  // from the clamped value, so whatever was cut off is not passed on.
  const int value[3] = {std::clamp(red + (carried[0] + half) / divisor_, 0, 255),
                        std::clamp(green + (carried[1] + half) / divisor_, 0, 255),
                        std::clamp(blue + (carried[2] + half) / divisor_, 0, 255)};
  const int index = Lookup().Lookup(value[0], value[1], value[2]);
  const TPaletteEntry& chosen = Lookup().Palette()[index];
  const int error[3] = {value[0] - chosen.peRed, value[1] - chosen.peGreen, value[2] - chosen.peBlue};
  for (const TDitherWeight& w : kernel_) {
    // Dx is mirrored on leftward rows so that the shares still land on pixels not yet visited.
    // Shares that would fall outside the row are dropped, not given to other pixels.
    const int target = x + w.Dx * Direction();
    if (target < 0 || target >= Width()) continue;
    int* cell = ErrorCell(w.Dy, target);
    cell[0] += error[0] * w.Weight;
    cell[1] += error[1] * w.Weight;
    cell[2] += error[2] * w.Weight;
  }
  Advance();
  return index;
}

void TErrorDiffusionDitherer::NextLine() {
  const size_t rowCells = stride_ * 3;
  // Moves the errors gathered for the next row into row 0, where Dither reads them. The last row
  // may be cleared only after the move, or its errors would be lost.
  std::memmove(errors_.data(), errors_.data() + rowCells, (errors_.size() - rowCells) * sizeof(int));
  std::fill(errors_.end() - static_cast<std::ptrdiff_t>(rowCells), errors_.end(), 0);
  TDitherEngine::NextLine();
}

// The weights add up to the divisor, here 7 + 3 + 5 + 1 = 16, so the full error is passed on
// except at the row ends and below the last row. The other kernels keep the same rule, and a
// changed weight needs a matching divisor.
TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}, 16) {}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup,
                    {{1, 0, 8},
                     {2, 0, 4},  //
                     {-2, 1, 2},
                     {-1, 1, 4},
                     {0, 1, 8},
                     {1, 1, 4},
                     {2, 1, 2},  //
                     {-2, 2, 1},
                     {-1, 2, 2},
                     {0, 2, 4},
                     {1, 2, 2},
                     {2, 2, 1}},
                    42) {}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup,
                    {{1, 0, 5},
                     {2, 0, 3},  //
                     {-2, 1, 2},
                     {-1, 1, 4},
                     {0, 1, 5},
                     {1, 1, 4},
                     {2, 1, 2},  //
                     {-1, 2, 2},
                     {0, 2, 3},
                     {1, 2, 2}},
                    32) {}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup,
                    {{1, 0, 7},
                     {2, 0, 5},  //
                     {-2, 1, 3},
                     {-1, 1, 5},
                     {0, 1, 7},
                     {1, 1, 5},
                     {2, 1, 3},  //
                     {-2, 2, 1},
                     {-1, 2, 3},
                     {0, 2, 5},
                     {1, 2, 3},
                     {2, 2, 1}},
                    48) {}

// Reaches three pixels sideways and three rows down, so four rows of errors are kept. The pixel
// directly ahead gets no share; the nearest in the same row is two steps on.
TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{2, 0, 32},  //
                               {-3, 1, 12},
                               {-1, 1, 26},
                               {1, 1, 30},
                               {3, 1, 16},  //
                               {-2, 2, 12},
                               {0, 2, 26},
                               {2, 2, 12},  //
                               {-3, 3, 5},
                               {-1, 3, 12},
                               {1, 3, 12},
                               {3, 3, 5}},
                              200) {}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{1, 0, 8},
                               {2, 0, 4},  //
                               {-2, 1, 2},
                               {-1, 1, 4},
                               {0, 1, 8},
                               {1, 1, 4},
                               {2, 1, 2}},
                              32) {}

// The engine keeps a reference to lookup, which must outlive it. It also holds the scan position
// and carried errors, so each picture needs a new engine.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherKind kind, int width, TColorLookup& lookup) {
  switch (kind) {
    case dkNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case dkFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case dkStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case dkSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case dkJarvisJudiceNinke: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case dkStevensonArce: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case dkBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
    default: return nullptr;
  }
}

TPalette BuildOctreePalette(const TBitmap& bitmap, int colors, int colorBits, bool reserveSystemColors) {
  const TPalette& system = SystemColors20();
  const int systemCount = static_cast<int>(system.size());
  colors = std::clamp(colors, reserveSystemColors ? systemCount : 1, kPaletteSize);
  // Half of the system colours go to each end of the palette. With 20 of them and 256 colours, the
  // octree gets 256 - 20 = 236.
  const int reserved = reserveSystemColors ? systemCount / 2 : 0;
  TColorQuantizer quantizer(colors - 2 * reserved, std::clamp(colorBits, 1, 8));

  std::unique_ptr<TBitmap> holder;
  const TBitmap& source = As24Bit(bitmap, holder);
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* pixel = source.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x, pixel += 3) quantizer.AddColor(pixel[2], pixel[1], pixel[0]);
  }

  TPalette palette(system.begin(), system.begin() + reserved);
  quantizer.AppendColors(palette);
  // Fills up with black when the octree found fewer colours, so that the closing system colours
  // land on the last indices, 246 to 255 in a 256-entry palette.
  palette.resize(static_cast<size_t>(colors - reserved));
  palette.insert(palette.end(), system.end() - reserved, system.end());
  return palette;
}

std::unique_ptr<TBitmap> ReduceToPalette(const TBitmap& bitmap, TPaletteReduction method, TDitherKind ditherer,
                                         const TPalette* customPalette, int paletteBits) {
  auto result = std::make_unique<TBitmap>();
  if (method == prNone) {
    result->Assign(bitmap);
    result->SetPixelFormat(pf24bit);
    return result;
  }
  std::unique_ptr<TBitmap> holder;
  const TBitmap& source = As24Bit(bitmap, holder);
  // Passing the 24-bit source spares the octree methods a second conversion.
  const std::unique_ptr<TColorLookup> lookup = CreateLookup(method, source, customPalette, paletteBits);
  if (!lookup || lookup->Colors() == 0) return result;
  const int width = source.Width();
  const std::unique_ptr<TDitherEngine> engine = CreateDitherer(ditherer, width, *lookup);
  if (!engine) return result;

  result->SetPixelFormat(pf8bit);
  TPalette palette = lookup->Palette();
  // Only this copy is padded to 256 entries. The lookup keeps its own size, so the black filler is
  // never chosen for a pixel.
  palette.resize(kPaletteSize);
  result->SetPalette(palette);
  result->SetSize(width, source.Height());
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* row = source.ScanLine(y);
    uint8_t* indices = result->ScanLine(y);
    for (int n = 0; n < width; ++n) {
      // The column has to be read before Dither, which moves it on. On leftward rows n counts up
      // while x runs down, so both the source pixel and the target index go by x.
      const int x = engine->Column();
      const uint8_t* pixel = row + 3 * x;
      indices[x] = static_cast<uint8_t>(engine->Dither(pixel[2], pixel[1], pixel[0]));
    }
    engine->NextLine();
  }
  return result;
}

}  // namespace kolbrix::formats
