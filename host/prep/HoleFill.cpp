#include "host/prep/HoleFill.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "gif/Lzw.h"
#include "host/prep/Quality.h"
#include "host/prep/Workers.h"

namespace {

// The colours of a cell, each with the index of its first appearance; at most
// 256, so a small open table does.
class ColorIndex {
 public:
  // The colour's index, a new one when it is new; -1 when the table is full.
  int IndexOf(uint32_t color) {
    size_t slot = (color * 2654435761u) >> (32 - kBits);
    while (keys_[slot] != kCellHole) {
      if (keys_[slot] == color) return values_[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    if (count_ == 256) return -1;
    keys_[slot] = color;
    values_[slot] = int16_t(count_);
    return count_++;
  }
  bool Has(uint32_t color) const {
    size_t slot = (color * 2654435761u) >> (32 - kBits);
    while (keys_[slot] != kCellHole) {
      if (keys_[slot] == color) return true;
      slot = (slot + 1) & (kSlots - 1);
    }
    return false;
  }
  int count() const { return count_; }
  std::vector<uint32_t> Sorted() const {
    std::vector<uint32_t> colors;
    for (size_t i = 0; i < kSlots; ++i)
      if (keys_[i] != kCellHole) colors.push_back(keys_[i]);
    std::sort(colors.begin(), colors.end());
    return colors;
  }

 private:
  static constexpr int kBits = 10;
  static constexpr size_t kSlots = size_t(1) << kBits;
  std::array<uint32_t, kSlots> keys_ = Filled();
  std::array<int16_t, kSlots> values_{};
  int count_ = 0;
  static std::array<uint32_t, kSlots> Filled() {
    std::array<uint32_t, kSlots> keys;
    keys.fill(kCellHole);
    return keys;
  }
};

// The table bits the plug-in's writer gives `count` entries: the smallest b
// from 1 to 7 with 2^b >= count, else 8.
int TableBits(int count) {
  for (int b = 1; b <= 7; ++b)
    if ((1 << b) >= count) return b;
  return 8;
}

int CodeSizeOf(int bits) { return bits == 1 ? 2 : bits; }

uint32_t PackedOf(const uint8_t* bgr) { return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]; }

// Pixel (x, y) from the top row: blue, green, red.
uint8_t* At(HostPicture& picture, int32_t x, int32_t y) {
  return picture.pixels.data() + (size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 3;
}

bool IsHoleOf(const HostPicture& cell, const uint8_t* bgr) {
  const uint8_t* c = cell.transparentColor;
  return cell.hasHoles && bgr[2] == c[0] && bgr[1] == c[1] && bgr[0] == c[2];
}

}  // namespace

FrameOneTable FrameOneTableOf(const HostPicture& picture, bool holes, int maxColors, bool shareSame) {
  FrameOneTable first;
  if (!shareSame) return first;
  ColorIndex colors;
  const size_t n = size_t(picture.width) * size_t(picture.height);
  bool anyHole = false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = picture.pixels.data() + 3 * i;
    if (holes && p[2] == picture.transparentColor[0] && p[1] == picture.transparentColor[1] &&
        p[0] == picture.transparentColor[2]) {
      anyHole = true;
      continue;
    }
    if (colors.IndexOf(PackedOf(p)) < 0) return first;
  }
  // Beyond its exact colours frame 1 is quantized, and what it holds then
  // cannot be told here.
  if (colors.count() > ExactColorLimit(maxColors, anyHole)) return first;
  first.shared = true;
  first.colors = colors.Sorted();
  // The global table counts frame 1's colours, its unfilled entry and one more.
  first.codeSize = CodeSizeOf(TableBits(std::min(colors.count() + 2, 256)));
  return first;
}

size_t CellBytes(const std::vector<uint32_t>& pixels, const FrameOneTable& first, int maxColors) {
  ColorIndex colors;
  std::vector<uint8_t> indices(pixels.size());
  constexpr uint8_t kHoleMark = 255;  // never a colour's index: at most 254 are kept
  bool holes = false;
  const int most = ExactColorLimit(maxColors, false);
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] == kCellHole) {
      holes = true;
      indices[i] = kHoleMark;
      continue;
    }
    const int index = colors.IndexOf(pixels[i]);
    if (index < 0 || index >= most) return SIZE_MAX;
    indices[i] = uint8_t(index);
  }
  const int used = colors.count();
  if (used > ExactColorLimit(maxColors, holes)) return SIZE_MAX;
  // The plug-in gives holes the index numCols = used + 1; the coded length
  // does not depend on which index each colour has, only on the code size.
  if (holes)
    for (uint8_t& index : indices)
      if (index == kHoleMark) index = uint8_t(used + 1);
  size_t table = 0;
  int codeSize = 0;
  if (first.shared && size_t(used) == first.colors.size() && colors.Sorted() == first.colors) {
    codeSize = first.codeSize;
  } else {
    const int bits = TableBits(used + 1 + (holes ? 1 : 0));
    table = size_t(3) << bits;
    codeSize = CodeSizeOf(bits);
  }
  std::vector<uint8_t> coded;
  coded.reserve(LzwCodedBound(indices.size()));
  LzwCompress(codeSize + 1, coded, indices.data(), indices.size());
  return table + coded.size();
}

// Each way tried costs a pass of the LZW coder and the cell's pixels four
// times over; on a cell larger than this what it saves is a sliver of the
// cell's bytes (a few hundred of a megabyte in a photograph's pan).
constexpr size_t kMostPixelsTried = size_t(1) << 18;

bool FillMayPay(const HostPicture& cell) { return size_t(cell.width) * size_t(cell.height) <= kMostPixelsTried; }

void FillHoles(const ViewerScreen& shown, HostPicture& cell, const ScreenRect& rect, const FrameOneTable& first,
               int maxColors, uint64_t order) {
  if (!cell.hasHoles || !FillMayPay(cell)) return;
  const size_t w = size_t(cell.width), h = size_t(cell.height);
  std::vector<uint32_t> pixels(w * h);
  std::vector<uint32_t> fill(w * h, kCellHole);  // at a hole: the colour shown there, if it can be filled
  std::vector<uint32_t> run(w * h, 0);          // at a hole: the length of its row's run of holes
  const uint32_t own = uint32_t(cell.transparentColor[0]) << 16 | uint32_t(cell.transparentColor[1]) << 8 |
                       cell.transparentColor[2];
  ColorIndex kept;
  size_t fillable = 0;
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = At(cell, 0, int32_t(y));
    const size_t screenRow = (size_t(rect.y) + y) * size_t(shown.width) + size_t(rect.x);
    for (size_t x = 0; x < w; ++x) {
      const size_t i = y * w + x;
      const uint8_t* p = row + 3 * x;
      if (!IsHoleOf(cell, p)) {
        pixels[i] = PackedOf(p);
        kept.IndexOf(pixels[i]);
        continue;
      }
      pixels[i] = kCellHole;
      if (!Drawn(shown, screenRow + x)) continue;
      const uint8_t* s = shown.rgb.data() + 3 * (screenRow + x);
      const uint32_t color = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
      if (color == own) continue;  // it would be a hole again
      fill[i] = color;
      ++fillable;
    }
    for (size_t x = 0; x < w;) {
      size_t end = x;
      while (end < w && pixels[y * w + end] == kCellHole) ++end;
      for (size_t k = x; k < end; ++k) run[y * w + k] = uint32_t(end - x);
      x = end == x ? x + 1 : end;
    }
  }
  // A cell beyond what the plug-in keeps exactly is quantized by it, and
  // its bytes cannot be told here.
  if (fillable == 0 || kept.count() > ExactColorLimit(maxColors, false)) return;
  // The ways of filling, each a rule for one hole; the last looks at what
  // the way has filled already. Filling none comes first, so a tie keeps it.
  enum Way : size_t { kNone, kAll, kCellsColours, kShortRuns, kRunsBelow16, kRowContinues, kWayCount };
  auto filled = [&](size_t way) {
    std::vector<uint32_t> candidate = pixels;
    for (size_t i = 0; i < candidate.size(); ++i) {
      const uint32_t color = fill[i];
      if (color == kCellHole) continue;
      bool take = false;
      switch (way) {
        case kAll: take = true; break;
        case kCellsColours: take = kept.Has(color); break;
        case kShortRuns: take = run[i] < 4; break;
        case kRunsBelow16: take = run[i] < 16; break;
        case kRowContinues: take = i % w > 0 && candidate[i - 1] == color; break;
        default: break;
      }
      if (take) candidate[i] = color;
    }
    return candidate;
  };
  std::array<size_t, kWayCount> bytes;
  RunOnWorkers(kWayCount, [&](size_t way) { bytes[way] = CellBytes(filled(way), first, maxColors); }, order);
  const size_t best = size_t(std::min_element(bytes.begin(), bytes.end()) - bytes.begin());
  if (best == 0 || bytes[best] == SIZE_MAX) return;
  const std::vector<uint32_t> chosen = filled(best);
  bool holes = false;
  for (size_t y = 0; y < h; ++y) {
    uint8_t* row = At(cell, 0, int32_t(y));
    for (size_t x = 0; x < w; ++x) {
      const uint32_t color = chosen[y * w + x];
      if (color == kCellHole) {
        holes = true;
        continue;
      }
      if (pixels[y * w + x] != kCellHole) continue;
      row[3 * x] = uint8_t(color), row[3 * x + 1] = uint8_t(color >> 8), row[3 * x + 2] = uint8_t(color >> 16);
    }
  }
  cell.hasHoles = holes;
}
