/*
 * Checks the image geometry helpers: row flip, first and third byte exchange, cropping, clipping
 * to a size limit and pasting onto a screen. Sources come from one numbered byte pattern, so a
 * misplaced row, column or channel shows up as a wrong value. The clipping test takes its expected
 * image from CropImage24, so its result means something only while the crop tests pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame/Geometry.h"

namespace {

// An image whose every byte tells where it came from.
std::vector<uint8_t> Numbered(int w, int h, int bpp) {
  std::vector<uint8_t> v(static_cast<size_t>(w * h * bpp));
  // The factor 7 is odd, so values repeat only after 256 bytes. The largest crop source (5 x 4 x 3
  // = 60 bytes) and the clip source (72 bytes) therefore hold no value twice.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

TEST(FlipRows24, ReversesRowOrderAndKeepsBytes) {
  const std::vector<uint8_t> in = Numbered(2, 3, 3);
  const std::vector<uint8_t> out = FlipRows24(in.data(), 2, 3);
  ASSERT_EQ(out.size(), in.size());
  for (int y = 0; y < 3; ++y)
    for (int b = 0; b < 6; ++b) EXPECT_EQ(out[y * 6 + b], in[(2 - y) * 6 + b]) << y << "," << b;
  // The height argument alone decides how many rows are read: with 1, the three-row input yields
  // just its first 6 bytes.
  const std::vector<uint8_t> one = FlipRows24(in.data(), 2, 1);
  EXPECT_EQ(one, std::vector<uint8_t>(in.begin(), in.begin() + 6));
}

TEST(swapRgb24, ExchangesFirstAndLastByteOfEveryPixel) {
  std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  swapRgb24(px.data(), 2, 2);
  EXPECT_EQ(px, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

// Both corners are inclusive, hence the + 1 in the sizes below: {1, 1, 3, 2} is 3 wide and 2 high.
struct CropCase {
  int x0, y0, x1, y1;
};

class Crop : public ::testing::TestWithParam<CropCase> {};

TEST_P(Crop, CopiesTheRectangleInSourceOrder) {
  const int stride = 5, rows = 4;
  const CropCase c = GetParam();
  const int cw = c.x1 - c.x0 + 1, ch = c.y1 - c.y0 + 1;
  for (int bpp : {1, 3}) {
    const std::vector<uint8_t> src = Numbered(stride, rows, bpp);
    const std::vector<uint8_t> out = bpp == 3 ? CropImage24(src.data(), stride, c.x0, c.y0, c.x1, c.y1)
                                              : CropImage8(src.data(), stride, c.x0, c.y0, c.x1, c.y1);
    // Fatal on a mismatch, because the loops below index out by this size.
    ASSERT_EQ(out.size(), static_cast<size_t>(cw * ch * bpp));
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x)
        for (int b = 0; b < bpp; ++b)
          EXPECT_EQ(out[(y * cw + x) * bpp + b], src[((c.y0 + y) * stride + c.x0 + x) * bpp + b]);
  }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, Crop,
                         ::testing::Values(CropCase{2, 1, 2, 1},    // one pixel
                                           CropCase{0, 0, 4, 3},    // whole source
                                           CropCase{1, 1, 3, 2},    // interior, rows shorter than the stride
                                           CropCase{4, 0, 4, 3}));  // last column

// A sizeW or sizeH of 0 sets no limit on that side. In the motion rows a limit above the image,
// such as 9 against a width of 6, leaves the side as it is.
struct ClipCase {
  bool motion;
  int w, h, sizeW, sizeH, wantW, wantH;
};

class SizeClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SizeClip, KeepsTheTopLeftCorner) {
  const ClipCase c = GetParam();
  const std::vector<uint8_t> orig = Numbered(c.w, c.h, 3);
  // The clip calls change the cell and its w and h in place, so orig stays behind for the
  // comparison.
  std::vector<uint8_t> cell = orig;
  int w = c.w, h = c.h;
  if (c.motion)
    SizeClipMotion(cell, w, h, c.sizeW, c.sizeH);
  else
    SizeClipStill(cell, w, h, c.sizeW, c.sizeH);
  ASSERT_EQ(w, c.wantW);
  ASSERT_EQ(h, c.wantH);
  EXPECT_EQ(cell, CropImage24(orig.data(), c.w, 0, 0, c.wantW - 1, c.wantH - 1));
}

INSTANTIATE_TEST_SUITE_P(Limits, SizeClip,
                         ::testing::Values(ClipCase{false, 6, 4, 0, 0, 6, 4}, ClipCase{false, 6, 4, 3, 0, 3, 4},
                                           ClipCase{false, 6, 4, 0, 2, 6, 2}, ClipCase{false, 6, 4, 6, 4, 6, 4},
                                           ClipCase{true, 6, 4, 0, 0, 6, 4}, ClipCase{true, 6, 4, 9, 0, 6, 4},
                                           ClipCase{true, 6, 4, 2, 9, 2, 4}, ClipCase{true, 6, 4, 6, 4, 6, 4}));

struct PasteCase {
  int x0, y0, w, h;
};

class Expand : public ::testing::TestWithParam<PasteCase> {};

// Every screen point shows the cell where the cell covers it, else frame 1 in cell byte order.
TEST_P(Expand, PastesOnlyTheOnScreenPart) {
  const int W = 12, H = 9;
  const PasteCase c = GetParam();
  const std::vector<uint8_t> first = Numbered(W, H, 3);
  std::vector<uint8_t> cell(static_cast<size_t>(c.w * c.h * 3));
  for (size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<uint8_t>(200 + i % 50);
  const std::vector<uint8_t> out =
      ExpandOntoScreen(first.data(), Screen{W, H}, cell.data(), Rect{c.x0, c.y0, c.w, c.h});
  ASSERT_EQ(out.size(), first.size());
  for (int sy = 0; sy < H; ++sy)
    for (int sx = 0; sx < W; ++sx) {
      // Screen point to cell point: with the cell at (-10, -10), screen (0, 0) shows cell (10,
      // 10), and a 14 x 13 cell covers just screen columns 0..3 and rows 0..2.
      const int cx = sx - c.x0, cy = sy - c.y0;
      const uint8_t* got = &out[(sy * W + sx) * 3];
      if (cx >= 0 && cx < c.w && cy >= 0 && cy < c.h) {
        const uint8_t* want = &cell[(cy * c.w + cx) * 3];
        EXPECT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2]) << sx << "," << sy;
      } else {
        const uint8_t* f = &first[(sy * W + sx) * 3];
        // Frame 1 holds its three colour bytes in the opposite order to the cell, so the outer two
        // swap here.
        EXPECT_TRUE(got[0] == f[2] && got[1] == f[1] && got[2] == f[0]) << sx << "," << sy;
      }
    }
}

// The last two cells only touch the screen edge (x = 12 is the width, and -5 + 5 = 0), so the
// whole result must be frame 1.
INSTANTIATE_TEST_SUITE_P(Positions, Expand,
                         ::testing::Values(PasteCase{-10, -10, 14, 13},  // only from (10, 10) onward
                                           PasteCase{0, 0, 12, 9}, PasteCase{8, 6, 10, 10}, PasteCase{3, -2, 4, 3},
                                           PasteCase{12, 0, 5, 5}, PasteCase{-5, 2, 5, 3}));

}  // namespace
