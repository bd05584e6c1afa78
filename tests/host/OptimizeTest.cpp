// --optimize's cells as pixels: which of a frame's pixels change what the
// viewer shows, the cell and its context cut from the frame itself, and the
// cut that gives memory back.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "host/prep/Optimize.h"
#include "tests/host/TestImages.h"

namespace {

constexpr uint32_t kMagenta = 0xFF00FF, kGrey = 0x808080, kRed = 0xE02010, kBlue = 0x3050D0;

uint32_t Transparent(const HostPicture& picture) {
  return uint32_t(picture.transparentColor[0]) << 16 | uint32_t(picture.transparentColor[1]) << 8 |
         picture.transparentColor[2];
}

// Frame 1 (20 x 12, its transparent colour magenta, holes where `hole`) and a
// frame placed at (x, y) over it; the cell is checked against what a viewer
// shows, pixel by pixel.
TEST(OptimizeTest, TheCellIsTheFramesChangedPixelsCutFromTheFrameItself) {
  auto background = [](int x, int y) { return uint32_t(0x102030 + 0x010203 * ((x + 2 * y) % 7)); };
  const struct {
    const char* name;
    std::function<bool(int, int)> firstHole;  // frame 1's holes
    int width, height, x, y;                  // the frame and its place
    std::function<uint32_t(int, int)> frame;  // in the frame's points; kMagenta: a hole when `holes`
    bool holes;
    bool ownColourKept;  // a changed pixel has magenta, so the cell takes another colour
  } cases[] = {
      {"a square over the whole screen", nullptr, 20, 12, 0, 0,
       [&](int x, int y) { return x >= 4 && x < 9 && y >= 3 && y < 7 ? kRed : background(x, y); }, false, false},
      {"placed, partly off the screen", nullptr, 10, 8, 15, 7,
       [&](int x, int y) { return (x + y) % 3 == 0 ? kBlue : background(x + 15, y + 7); }, false, false},
      {"placed left of and above the screen", nullptr, 10, 8, -4, -3,
       [&](int x, int y) { return x == 6 && y == 5 ? kRed : background(x - 4, y - 3); }, false, false},
      {"every pixel changes", nullptr, 20, 12, 0, 0, [&](int x, int y) { return background(x, y) ^ 1; }, false,
       false},
      {"holes of its own", nullptr, 20, 12, 0, 0,
       [&](int x, int y) { return y < 4 ? kMagenta : x > 12 ? kBlue : background(x, y); }, true, false},
      {"drawing where frame 1 had holes", [](int x, int) { return x < 5; }, 20, 12, 0, 0,
       [&](int x, int y) { return background(x, y); }, false, false},
      {"opaque magenta among the changes", nullptr, 20, 12, 0, 0,
       [&](int x, int y) { return x == 3 && y == 2 ? kMagenta : x > 10 && y > 8 ? kGrey : background(x, y); }, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostPicture first = PictureOf(20, 12, [&](int x, int y) {
      return c.firstHole && c.firstHole(x, y) ? kMagenta : background(x, y);
    });
    const bool firstHoles = bool(c.firstHole);
    const ViewerScreen screen = StartViewerScreen(PlacedPicture{&first, 0, 0, firstHoles});
    const HostPicture frame = PictureOf(c.width, c.height, c.frame);
    const PlacedPicture placed{&frame, c.x, c.y, c.holes};
    // What changes, as a viewer sees it.
    auto changes = [&](int sx, int sy) {
      const int fx = sx - c.x, fy = sy - c.y;
      if (fx < 0 || fy < 0 || fx >= c.width || fy >= c.height) return false;
      const uint32_t p = ColorAt(frame, fx, fy);
      if (c.holes && p == kMagenta) return false;
      return (firstHoles && c.firstHole(sx, sy)) || p != background(sx, sy);
    };
    int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
    for (int sy = 0; sy < 12; ++sy)
      for (int sx = 0; sx < 20; ++sx)
        if (changes(sx, sy)) x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
    ASSERT_GE(x1, 0);
    PixelBits changed;
    const ScreenRect rect = ChangedRect(screen, placed, changed);
    ASSERT_EQ(rect.x, x0);
    ASSERT_EQ(rect.y, y0);
    ASSERT_EQ(rect.width, x1 - x0 + 1);
    ASSERT_EQ(rect.height, y1 - y0 + 1);

    HostPicture copy = frame;
    const uint8_t* frameBuffer = copy.pixels.data();
    const bool whole = rect.x == c.x && rect.y == c.y && rect.width == c.width && rect.height == c.height;
    HostPicture context = ChangedCell(std::move(copy), placed, changed, rect, true);
    HostPicture cell = context;
    MakeUnchangedHoles(cell, changed);
    if (whole) {
      EXPECT_EQ(context.pixels.data(), frameBuffer);  // no second copy of the frame
    }
    const uint32_t hole = Transparent(cell);
    EXPECT_EQ(Transparent(context), hole);
    EXPECT_EQ(hole != kMagenta, c.ownColourKept);
    bool anyHole = false;
    std::set<uint32_t> kept;
    for (int y = 0; y < rect.height; ++y)
      for (int x = 0; x < rect.width; ++x) {
        const int sx = rect.x + x, sy = rect.y + y;
        const uint32_t source = ColorAt(frame, sx - c.x, sy - c.y);
        const bool frameHole = c.holes && source == kMagenta;
        if (changes(sx, sy)) {
          kept.insert(source);
          EXPECT_EQ(ColorAt(cell, x, y), source) << x << "," << y;
          EXPECT_EQ(ColorAt(context, x, y), source) << x << "," << y;
        } else {
          anyHole = true;
          EXPECT_EQ(ColorAt(cell, x, y), hole) << x << "," << y;
          EXPECT_EQ(ColorAt(context, x, y), frameHole ? hole : source) << x << "," << y;
        }
      }
    EXPECT_EQ(kept.count(hole), 0u);
    EXPECT_EQ(cell.hasHoles, anyHole);
    EXPECT_EQ(context.hasHoles, anyHole);
  }
}

// A cut keeps the part's pixels as a copy would; a part of at most half the
// picture gives the rest of the memory back.
TEST(OptimizeTest, CutPictureKeepsThePartAndGivesMemoryBack) {
  auto color = [](int x, int y) { return uint32_t(0x010000 * x + 0x000100 * y + 7); };
  const struct {
    const char* name;
    ScreenRect part;
    bool givesBack;
  } cases[] = {
      {"all of it", {0, 0, 16, 10}, false},
      {"all but the last column", {0, 0, 15, 10}, false},
      {"the lower rows", {0, 3, 16, 7}, false},
      {"the top left pixel", {0, 0, 1, 1}, true},
      {"the bottom right pixel", {15, 9, 1, 1}, true},
      {"a middle rectangle", {3, 2, 7, 5}, true},
      {"one row", {0, 4, 16, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostPicture picture = PictureOf(16, 10, color);
    const size_t capacity = picture.pixels.capacity();
    CutPicture(picture, c.part);
    ASSERT_EQ(picture.width, c.part.width);
    ASSERT_EQ(picture.height, c.part.height);
    ASSERT_EQ(picture.pixels.size(), size_t(c.part.width) * size_t(c.part.height) * 3);
    for (int y = 0; y < c.part.height; ++y)
      for (int x = 0; x < c.part.width; ++x) EXPECT_EQ(ColorAt(picture, x, y), color(c.part.x + x, c.part.y + y));
    EXPECT_EQ(picture.pixels.capacity(), c.givesBack ? picture.pixels.size() : capacity);
  }
}

}  // namespace
