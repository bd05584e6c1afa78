// A stored cell as the GIF writer gets it: colour count and transparent index,
// the cut to the logical screen, the pixels moved in, and the cells whose
// pixels do not fit the table they use.
#include "anim/Assembly.h"

#include <gtest/gtest.h>

namespace {

AnimHeader Screen(int w, int h, int numCols) {
  AnimHeader header;
  header.width = w;
  header.height = h;
  header.numCols = numCols;
  return header;
}

CellRecord Cell(int x, int y, int w, int h, int numCols, int transparent, int hasRgb) {
  CellRecord r;
  r.x = x, r.y = y, r.w = w, r.h = h;
  r.numCols = numCols;
  r.transparent = transparent;
  r.hasRgb = hasRgb;
  r.disposal = 2;
  r.delay = 120;
  r.comment = "c";
  return r;
}

TEST(CellToGifFrame, ColourCountAndTransparentIndex) {
  struct Case {
    int numCols, transparent;
    int localColors, transIdx;
  } cases[] = {
      {17, 1, 18, 17},
      {17, 0, 17, -1},
      {255, 1, 255, 255},  // one more would be 256: the count stays 255
      {256, 0, 255, -1},   // at most 255 whatever the count
      {4, 2, 4, -1},  // only 1 means transparent pixels
  };
  for (const Case& c : cases) {
    GifFrame frame;
    ASSERT_TRUE(CellToGifFrame(Cell(0, 0, 2, 1, c.numCols, c.transparent, 1), std::vector<uint8_t>{0, 1},
                               Screen(2, 1, 5), frame))
        << c.numCols;
    EXPECT_EQ(frame.localColors, c.localColors) << c.numCols << "/" << c.transparent;
    EXPECT_EQ(frame.transIdx, c.transIdx) << c.numCols << "/" << c.transparent;
    EXPECT_TRUE(frame.hasLocalTable);
    EXPECT_EQ(frame.disposal, 2);
    EXPECT_EQ(frame.delay, 120);
    EXPECT_EQ(frame.comment, "c");
  }
}

// A pixel is good when it is below the size of the table the writer gives the
// frame: its own (colours, plus the transparent one) or the global one.
TEST(CellToGifFrame, PixelsMustFitTheTableTheyUse) {
  struct Case {
    const char* what;
    CellRecord cell;
    uint8_t pixel;
    bool fits;
  } cases[] = {
      {"local, 3 colours: a table of 4", Cell(0, 0, 1, 1, 3, 0, 1), 3, true},
      {"local, 3 colours: 4 is past it", Cell(0, 0, 1, 1, 3, 0, 1), 4, false},
      {"local, 4 and transparent: a table of 8", Cell(0, 0, 1, 1, 4, 1, 1), 7, true},
      {"local, 4 and transparent: 8 is past it", Cell(0, 0, 1, 1, 4, 1, 1), 8, false},
      {"global, 5 colours and one more: a table of 8", Cell(0, 0, 1, 1, 2, 0, 0), 7, true},
      {"global, 5 colours: 8 is past it", Cell(0, 0, 1, 1, 2, 0, 0), 8, false},
      {"local, 255 and transparent: all 256", Cell(0, 0, 1, 1, 255, 1, 1), 255, true},
  };
  for (const Case& c : cases) {
    GifFrame frame;
    EXPECT_EQ(CellToGifFrame(c.cell, std::vector<uint8_t>{c.pixel}, Screen(4, 4, 5), frame), c.fits) << c.what;
  }
}

TEST(CellToGifFrame, CutToTheScreenOrMovedWhole) {
  // Whole on the screen: the very buffer is handed on.
  std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  const uint8_t* buffer = pixels.data();
  GifFrame whole;
  ASSERT_TRUE(CellToGifFrame(Cell(1, 1, 3, 2, 8, 0, 1), std::move(pixels), Screen(10, 10, 5), whole));
  EXPECT_EQ(whole.image.pixels.data(), buffer);
  EXPECT_EQ(whole.x, 1);
  EXPECT_EQ(whole.w, 3);

  // Reaching past the top-left corner: only the part on the screen.
  GifFrame cut;
  ASSERT_TRUE(
      CellToGifFrame(Cell(-1, -1, 3, 2, 8, 0, 1), std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, Screen(10, 10, 5), cut));
  EXPECT_EQ(cut.x, 0);
  EXPECT_EQ(cut.y, 0);
  EXPECT_EQ(cut.w, 2);
  EXPECT_EQ(cut.h, 1);
  EXPECT_EQ(cut.image.pixels, (std::vector<uint8_t>{5, 6}));

  GifFrame off;
  EXPECT_FALSE(CellToGifFrame(Cell(10, 0, 3, 2, 8, 0, 1), std::vector<uint8_t>(6, 1), Screen(10, 10, 5), off));
  GifFrame short_;
  EXPECT_FALSE(CellToGifFrame(Cell(0, 0, 3, 2, 8, 0, 1), std::vector<uint8_t>(5, 1), Screen(10, 10, 5), short_));
}

}  // namespace
