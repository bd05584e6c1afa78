// The reduction finds colours through a hash; it must give exactly what a scan
// of the table for every pixel gives, limits, overflow and all.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frame/CellColors.h"
#include "quant/MedianCut.h"
#include "tests/frame/CellFixture.h"

namespace {

// The reduction written as a scan over entries 0..M-1 for every pixel.
CellColors ScanReduce(const HostContext& req, const uint8_t* cell, const uint8_t* screenRef, int x0, int y0, int W,
                      int H, int w, int h, const ColorTable& palette, int transIdx, int maxColors) {
  CellColors out;
  // Transparent pixels that are off the screen, or in a cell without a screen reference, keep this
  // 0.
  out.pixels8.assign(static_cast<size_t>(w * h), 0);
  // M is the top index and never holds a stored colour, because the search below stops at M - 1. A
  // limit of 4 leaves entries 0..2 for colours.
  if (maxColors < 4 || maxColors > 256) maxColors = 256;
  const int M = maxColors - 1;
  int used = 0;
  bool overflow = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = cell + 3 * (y * w + x);
      const uint8_t r = p[2], g = p[1], b = p[0];
      const bool host = r == req.transparentColor[0] && g == req.transparentColor[1] && b == req.transparentColor[2];
      const bool pal =
          transIdx != -1 && Rgb{r, g, b} == TableRgb(palette, transIdx);
      if (host || pal) {
        out.transparent = 1;
        // M marks a transparent pixel only where the screen has a point for it.
        if (screenRef && x0 + x >= 0 && x0 + x < W && y0 + y >= 0 && y0 + y < H) out.pixels8[y * w + x] = M;
        continue;
      }
      // The limit drops from the first transparent pixel onward. Colours stored before that stay,
      // so used may already be above the new limit.
      const int lim = out.transparent ? M - 1 : M;
      // Overflow is raised while passing an entry that does not match, even if the colour is found
      // further on. With M 3 and three colours stored, colour 0 matches at k 0 and raises nothing,
      // but colour 1 passes entry 0 first and sets the flag. A hash lookup has to reproduce this.
      for (int k = 0; k < M; ++k) {
        if (k < used && EntryOf(out.colorTable, k) == Rgb{r, g, b}) {
          out.pixels8[y * w + x] = k;
          break;
        } else if (k == used && used <= lim) {
          // A colour can be stored after the flag is already up. With M 3 and transparency the
          // limit is 2, so a third colour raises overflow at k 0 and still takes entry 2, and used
          // becomes 3.
          TableRed(out.colorTable, used) = r;
          TableGreen(out.colorTable, used) = g;
          TableBlue(out.colorTable, used) = b;
          out.pixels8[y * w + x] = used++;
          break;
        } else if (used >= lim) {
          overflow = true;
        }
      }
    }
  // With 255 colours stored, used + 1 is 256 and index 255 would belong to the quantized table. A
  // transparent cell is therefore held to 255 colours, even when nothing overflowed.
  const bool mended = out.transparent && used + 1 == 256;
  if (overflow || mended) {
    const int n = mended ? 255 : used + 1;
    conv24to8(out.pixels8.data(), cell, out.colorTable.data(), w, h, n);
    // The exact table was filled red first through TableRed and its companions; only the
    // quantizer's table needs the swap, so it comes after conv24to8.
    swapRgb8(out.colorTable);
    out.numCols = n;
    out.reservedIndex = -1;
  } else {
    out.numCols = used + 1;
    out.reservedIndex = M;
  }
  return out;
}

enum class Transparency { None, Early, Late, Scattered };

// A cell of `distinct` colours in a random order of first appearance, with
// repeats that favour entry 0's colour, so runs at a full table are common.
std::vector<Rgb> RandomPixels(std::mt19937& rng, int distinct, int extra, Transparency t, const Rgb& paletteColour) {
  std::vector<Rgb> colours;
  for (int i = 0; i < distinct; ++i) {
    Rgb c{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    // Flipping the lowest blue bit moves an ordinary colour off the transparent one it happened to
    // hit. Two random colours may still coincide, so distinct is an upper bound.
    if (c == kHostTransparent || c == paletteColour) c[2] ^= 1;
    colours.push_back(c);
  }
  std::vector<Rgb> px;
  int next = 0;  // colours[0..next-1] have appeared
  const int total = distinct + extra;
  while (static_cast<int>(px.size()) < total) {
    // Rolls 0..3 bring a new colour while there are some left, 4 and 5 repeat colour 0, and 6 and
    // 7 repeat one already seen. The test for next == 0 forces a first colour, which also keeps
    // the modulo below from dividing by zero.
    const unsigned roll = rng() % 8;
    if (next < distinct && (roll < 4 || next == 0))
      px.push_back(colours[static_cast<size_t>(next++)]);
    else if (roll < 6)
      px.push_back(colours[0]);
    else
      px.push_back(colours[rng() % static_cast<unsigned>(next)]);
  }
  while (next < distinct) px.push_back(colours[static_cast<size_t>(next++)]);  // the last pixels may fill the table
  auto insertAt = [&](size_t at, const Rgb& c) {
    px.insert(px.begin() + static_cast<long>(std::min(at, px.size())), c);
  };
  // Where the caller passes transIdx -1, the palette colour is an ordinary colour and the cell may
  // have no transparency at all.
  const Rgb& tc = rng() % 2 ? kHostTransparent : paletteColour;
  switch (t) {
    case Transparency::None:
      break;
    case Transparency::Early:
      insertAt(rng() % 3, tc);
      break;
    case Transparency::Late:
      // The place lies in the last quarter: for 40 pixels, 30 to 40, where 40 appends.
      insertAt(px.size() - rng() % (px.size() / 4 + 1), tc);
      break;
    case Transparency::Scattered:
      for (int i = 0; i < 6; ++i) insertAt(rng() % (px.size() + 1), tc);
      break;
  }
  return px;
}

TEST(ReduceCellColors, MatchesTheScanOnRandomCells) {
  // The fixed seed gives the same cells on every run, so a failure can be repeated.
  std::mt19937 rng(20240611);
  const HostContext req = HostWith();
  ColorTable palette{};
  const int transIdx = 3;
  const Rgb paletteColour{1, 2, 3};
  TableRed(palette, transIdx) = paletteColour[0];
  TableGreen(palette, transIdx) = paletteColour[1];
  TableBlue(palette, transIdx) = paletteColour[2];
  int exact = 0, quantized = 0;
  for (int maxColors : {4, 8, 256})
    for (int delta = -4; delta <= 1; ++delta)
      for (Transparency t : {Transparency::None, Transparency::Early, Transparency::Late, Transparency::Scattered})
        for (int round = 0; round < 12; ++round) {
          // The counts straddle the limit: for 256 they run from 252 to 257, for 4 from 1 to 5
          // with the lowest raised to 1.
          const int distinct = std::max(1, maxColors + delta);
          const int extra = static_cast<int>(rng() % 60);
          std::vector<Rgb> px = RandomPixels(rng, distinct, extra, t, paletteColour);
          const int w = 1 + static_cast<int>(rng() % 24);
          while (px.size() % static_cast<size_t>(w)) px.push_back(px[rng() % px.size()]);
          const int h = static_cast<int>(px.size()) / w;
          const std::vector<uint8_t> cell = CellOf(px);
          // Odd rounds get a screen and an offset. Every third round turns the palette colour off,
          // and since 2 and 3 share no factor, both settings meet both kinds of round.
          const bool motion = round % 2 == 1;
          const int W = w + 2, H = h;
          const std::vector<uint8_t> screen(static_cast<size_t>(W * H * 3), 0);
          // Offsets of -3..3 and -2..2 against a screen two columns wider than the cell push some
          // pixels over each edge.
          const int x0 = motion ? static_cast<int>(rng() % 7) - 3 : 0;
          const int y0 = motion ? static_cast<int>(rng() % 5) - 2 : 0;
          const int ti = round % 3 == 0 ? -1 : transIdx;
          const uint8_t* ref = motion ? screen.data() : nullptr;

          const CellColors got = ReduceCellColors(req, cell.data(), Rect{x0, y0, w, h}, ref,
                                                  motion ? Screen{W, H} : Screen{}, palette, ti, maxColors);
          const CellColors want =
              ScanReduce(req, cell.data(), ref, x0, y0, motion ? W : 0, motion ? H : 0, w, h, palette, ti, maxColors);
          const auto where = ::testing::Message() << "maxColors " << maxColors << " distinct " << distinct << " t "
                                                  << static_cast<int>(t) << " round " << round;
          ASSERT_EQ(got.numCols, want.numCols) << where;
          ASSERT_EQ(got.transparent, want.transparent) << where;
          ASSERT_EQ(got.reservedIndex, want.reservedIndex) << where;
          ASSERT_EQ(got.colorTable, want.colorTable) << where;
          ASSERT_EQ(got.pixels8, want.pixels8) << where;
          (got.reservedIndex < 0 ? quantized : exact) += 1;
        }
  // Both paths must have been exercised for the comparison to mean anything.
  EXPECT_GT(exact, 100);
  EXPECT_GT(quantized, 100);
}

}  // namespace
