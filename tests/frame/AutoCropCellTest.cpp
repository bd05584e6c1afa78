#include <gtest/gtest.h>

#include <vector>

#include "frame/Geometry.h"
#include "tests/frame/RectPrint.h"

namespace {

constexpr int W = 6, H = 4;
constexpr uint8_t kOther = 100;  // a table entry whose colour frame 1 never shows

// Frame 1 shows entry y * W + x at screen point (x, y); every entry has its own colour.
struct FirstFrame {
  std::vector<uint8_t> first24;
  ColorTable table{};

  FirstFrame() : first24(W * H * 3) {
    for (int i = 0; i <= kOther; ++i) {
      TableRed(table, i) = static_cast<uint8_t>(i);
      TableGreen(table, i) = static_cast<uint8_t>(255 - i);
      TableBlue(table, i) = static_cast<uint8_t>(i * 3);
    }
    for (int i = 0; i < W * H; ++i) {
      first24[i * 3] = TableRed(table, i);
      first24[i * 3 + 1] = TableGreen(table, i);
      first24[i * 3 + 2] = TableBlue(table, i);
    }
  }

  // A full-screen cell at (x0, 0) that shows frame 1 wherever it is on the screen.
  static std::vector<uint8_t> Unchanged(int x0) {
    std::vector<uint8_t> px(W * H, kOther);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (x0 + x >= 0 && x0 + x < W) px[y * W + x] = static_cast<uint8_t>(y * W + x0 + x);
    return px;
  }
};

struct Diff {
  int x, y;
};

struct CropCase {
  const char* name;
  int x0;
  std::vector<Diff> diffs;  // cell pixels that differ from frame 1
  int wantX, wantY, wantW, wantH;
  Rect repaint = {};  // where the viewer's picture may differ from frame 1
};

class AutoCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(AutoCrop, TrimsTheUnchangedBorder) {
  const CropCase& c = GetParam();
  const FirstFrame s;
  std::vector<uint8_t> px = FirstFrame::Unchanged(c.x0);
  for (const Diff& d : c.diffs) px[d.y * W + d.x] = kOther;
  const std::vector<uint8_t> before = px;
  Rect cell{c.x0, 0, W, H};
  AutoCropCell(s.first24.data(), Screen{W, H}, cell, px, s.table, -1, c.repaint);
  EXPECT_EQ(cell, (Rect{c.wantX, c.wantY, c.wantW, c.wantH}));
  const int w = cell.w, h = cell.h;
  if (c.wantW <= 0 || c.wantH <= 0) {
    EXPECT_TRUE(px.empty());
  } else {
    const int left = c.wantX - c.x0, top = c.wantY;
    EXPECT_EQ(px, CropImage8(before.data(), W, left, top, left + w - 1, top + h - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, AutoCrop,
                         ::testing::Values(
                             // Left scan runs over every column: w'' = W - W - W.
                             CropCase{"Identical", 0, {}, W, H, -W, -H}, CropCase{"OnePixel", 0, {{4, 2}}, 4, 2, 1, 1},
                             // The off-screen rightmost column is counted and stops the right scan.
                             CropCase{"ShiftedRight", 3, {{1, 1}}, 4, 1, W - 2, 1},
                             CropCase{"TopRowOnly", 0, {{1, 0}, {3, 0}}, 1, 0, 3, 1},
                             CropCase{"Corners", 0, {{0, 0}, {W - 1, H - 1}}, 0, 0, W, H},
                             // What the viewer may show changed grows the kept part to hold it...
                             CropCase{"RepaintBesides", 0, {{4, 2}}, 1, 1, 4, 2, Rect{1, 1, 1, 1}},
                             // ... keeps it as it was when it already holds it ...
                             CropCase{"RepaintInside", 0, {{1, 1}, {4, 2}}, 1, 1, 4, 2, Rect{2, 1, 2, 2}},
                             // ... is kept alone when nothing differs ...
                             CropCase{"RepaintOnly", 0, {}, 2, 1, 3, 2, Rect{2, 1, 3, 2}},
                             // ... and counts only as far as the cell reaches on the screen.
                             CropCase{"RepaintCutToTheCell", 3, {{1, 1}}, 3, 0, W - 1, 3, Rect{0, 0, 4, 3}},
                             CropCase{"RepaintOutsideTheCell", 3, {}, 7, H, 1, -H, Rect{0, 0, 3, 3}}),
                         [](const ::testing::TestParamInfo<CropCase>& i) { return std::string(i.param.name); });

// The reserved transparent index has no colour of its own, even where the table
// entry at that index happens to equal frame 1.
TEST(AutoCropCell, ReservedIndexNeverMatches) {
  FirstFrame s;
  const int reserved = 2 * W + 3;  // the entry frame 1 shows at (3, 2)
  for (int reservedIndex : {-1, reserved}) {
    std::vector<uint8_t> px = FirstFrame::Unchanged(0);
    Rect cell{0, 0, W, H};
    AutoCropCell(s.first24.data(), Screen{W, H}, cell, px, s.table, reservedIndex, Rect{});
    if (reservedIndex < 0) {
      EXPECT_TRUE(px.empty());
    } else {
      EXPECT_EQ(cell, (Rect{3, 2, 1, 1}));
      EXPECT_EQ(px, std::vector<uint8_t>{static_cast<uint8_t>(reserved)});
    }
  }
}

// A cell with no pixel on the screen keeps nothing, wherever it lies: no sum
// of its position with a count may leave 32 bits.
TEST(AutoCropCell, ACellOffTheScreenKeepsNothing) {
  const FirstFrame s;
  const struct {
    int x, y;
  } places[] = {{INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 0}, {0, INT32_MIN}, {W, 0},
                {-W, 0},        {0, H},         {INT32_MAX - W + 1, 0}};
  for (const auto& p : places) {
    for (const Rect& repaint : {Rect{}, Rect{0, 0, W, H}}) {
      std::vector<uint8_t> px(W * H, kOther);
      Rect cell{p.x, p.y, W, H};
      AutoCropCell(s.first24.data(), Screen{W, H}, cell, px, s.table, -1, repaint);
      EXPECT_TRUE(px.empty()) << p.x << "," << p.y;
      EXPECT_EQ(cell.x, p.x);
      EXPECT_EQ(cell.y, p.y);
      EXPECT_TRUE(cell.Empty());
    }
  }
}

}  // namespace
