// Rectangles on the screen, and where a viewer's picture can differ from frame 1.
#include <gtest/gtest.h>

#include <vector>

#include "frame/Geometry.h"
#include "tests/frame/RectPrint.h"

namespace {

TEST(Rect, SumsOfFarPositionsDoNotWrap) {
  const Rect screen{0, 0, 100, 80};
  // The right edge would be INT32_MAX + 10, which 32 bits cannot hold; a wrapped sum would be
  // negative.
  EXPECT_TRUE(Intersect(Rect{INT32_MAX, 0, 10, 10}, screen).Empty());
  EXPECT_TRUE(Intersect(Rect{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX}, screen).Empty());
  // The far edge is INT32_MIN + INT32_MAX, or -1, so the overlap runs from -10 to -1 and is 9 wide
  // and high.
  EXPECT_EQ(Intersect(Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, Rect{-10, -10, 20, 20}),
            (Rect{-10, -10, 9, 9}));
  EXPECT_EQ(Intersect(Rect{-5, 70, 10, 100}, screen), (Rect{0, 70, 5, 10}));
  // An empty result is compared with Rect{}, so its position must be zero as well as its size.
  EXPECT_EQ(Intersect(Rect{-5, -5, 0, 10}, screen), Rect{});
  EXPECT_EQ(ShiftedInto(Rect{0, 0, 4, 4}, -int64_t{INT32_MAX}, 0, screen), Rect{});
  // The left edge moves to -2 and the right to 2, and the cut at 0 leaves a width of 2.
  EXPECT_EQ(ShiftedInto(Rect{10, 10, 4, 4}, -12, 0, screen), (Rect{0, 10, 2, 4}));
  EXPECT_EQ(BoundingBox(Rect{}, Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  // A negative width counts as empty, and an empty rectangle on either side adds nothing to the
  // box.
  EXPECT_EQ(BoundingBox(Rect{1, 2, 3, 4}, Rect{5, 5, -1, 3}), (Rect{1, 2, 3, 4}));
  // The box spans x 1 to 12 and y 0 to 6.
  EXPECT_EQ(BoundingBox(Rect{1, 2, 3, 4}, Rect{10, 0, 2, 2}), (Rect{1, 0, 11, 6}));
}

// Each cell carries its rectangle and its disposal, 0 to 3.
struct RepaintCase {
  const char* name;
  std::vector<CellPlace> cells;  // frame 1 first
  Rect want;
};

class Repaint : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(Repaint, GrowsWithWhatTheViewerKeepsOrClears) {
  EXPECT_EQ(RepaintRect(GetParam().cells, Screen{100, 80}), GetParam().want);
}

// It fills the whole screen, so a result smaller than the screen shows that frame 1 itself was not
// counted.
const CellPlace kFirst{Rect{0, 0, 100, 80}, 0};

// Disposals 0, 1 and 2 add the cell's visible part, since both a kept and a cleared cell can
// differ from frame 1; disposal 3 adds nothing. In DontDispose the cells span x 10 to 52 and y 5
// to 25, which gives 42x20. FarOffAndOn keeps one pixel: the second cell begins at (99,79), the
// screen's last point, and the first lies wholly outside.
INSTANTIATE_TEST_SUITE_P(
    Cells, Repaint,
    ::testing::Values(
        RepaintCase{"NothingStored", {}, Rect{}},
        // Frame 1 is the picture every cell is compared with.
        RepaintCase{"FrameOneOnly", {kFirst}, Rect{}},
        RepaintCase{"Unspecified", {kFirst, {Rect{10, 20, 5, 5}, 0}}, Rect{10, 20, 5, 5}},
        RepaintCase{"DontDispose", {kFirst, {Rect{10, 20, 5, 5}, 1}, {Rect{50, 5, 2, 2}, 1}}, Rect{10, 5, 42, 20}},
        RepaintCase{"RestoreBackground", {kFirst, {Rect{10, 20, 5, 5}, 2}}, Rect{10, 20, 5, 5}},
        // Restore previous puts back what was there before the cell.
        RepaintCase{"RestorePrevious", {kFirst, {Rect{10, 20, 5, 5}, 3}, {Rect{50, 5, 2, 2}, 3}}, Rect{}},
        RepaintCase{"PreviousAfterKept", {kFirst, {Rect{10, 20, 5, 5}, 1}, {Rect{50, 5, 2, 2}, 3}}, Rect{10, 20, 5, 5}},
        // Only what lies on the screen counts, however far off a cell is.
        RepaintCase{"CutToTheScreen", {kFirst, {Rect{-10, 70, 20, 20}, 1}}, Rect{0, 70, 10, 10}},
        RepaintCase{"FarOff", {kFirst, {Rect{INT32_MAX, INT32_MIN, 65535, 65535}, 1}}, Rect{}},
        RepaintCase{"FarOffAndOn", {kFirst, {Rect{INT32_MAX - 1, 0, 10, 10}, 0}, {Rect{99, 79, 9, 9}, 2}},
                    Rect{99, 79, 1, 1}}),
    [](const ::testing::TestParamInfo<RepaintCase>& i) { return std::string(i.param.name); });

}  // namespace
