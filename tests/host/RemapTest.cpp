// The maker's own mapping to a frame's palette (host/prep/Remap.h): the
// nearest colour exactly, holes and the hole colour as the plug-in needs them,
// stripes that never read one another, and dithering as near the source as
// libimagequant's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/prep/Quality.h"
#include "host/prep/Remap.h"
#include "tests/host/TestImages.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// A picture of `f(x, y)` (red, green, blue), `y` from the top, in the host's
// layout (blue, green, red, bottom row first).
HostPicture PictureOf(int width, int height, const std::function<Rgb(int, int)>& f) {
  return ::PictureOf(width, height, [&f](int x, int y) {
    const Rgb c = f(x, y);
    return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  });
}

Rgb At(const HostPicture& picture, int x, int y) {
  const uint8_t* p =
      picture.pixels.data() + (size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 3;
  return {p[2], p[1], p[0]};
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Smooth, in all three channels: what dithering is for.
Rgb Gradient(int x, int y) { return {Clamp(x * 2), Clamp(y * 3), Clamp(200 - x - y)}; }

// A gradient with grain, as a photograph has.
Rgb Grainy(int x, int y) {
  const int grain = ((x * 7919 + y * 104729) % 13) - 6;
  return {Clamp(x * 2 + grain), Clamp(y * 3 + grain), Clamp(128 + int(90 * std::sin(x * 0.15)) + grain)};
}

void MapWhole(HostPicture& picture, const std::vector<uint8_t>& rgb, float dither, bool holes) {
  const RemapPalette palette = MakeRemapPalette(rgb);
  RemapStripe(picture, 0, size_t(picture.height), palette, dither, holes, picture.transparentColor);
}

double Psnr(const HostPicture& a, const HostPicture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += (double(a.pixels[i]) - b.pixels[i]) * (double(a.pixels[i]) - b.pixels[i]);
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(a.pixels.size()) / sum);
}

// The least (squared distance, index) by measuring every entry.
int BruteNearest(const std::vector<uint8_t>& rgb, const uint8_t c[3]) {
  int best = -1, bestDistance = 0;
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += (int(rgb[3 * i + k]) - c[k]) * (int(rgb[3 * i + k]) - c[k]);
    if (best < 0 || d < bestDistance) best = int(i), bestDistance = d;
  }
  return best;
}

TEST(RemapTest, TheNearestColourIsFoundExactly) {
  std::mt19937 rng(11);
  auto randomPalette = [&](size_t count) {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < count * 3; ++i) rgb.push_back(uint8_t(rng()));
    return rgb;
  };
  std::vector<uint8_t> greys, clustered, twice = randomPalette(40);
  for (int v = 0; v < 256; v += 17) greys.insert(greys.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  // Near colours along one line, where the places along the axis are closest.
  for (int i = 0; i < 200; ++i) clustered.insert(clustered.end(), {uint8_t(i), uint8_t(i / 2 + 3), uint8_t(250 - i)});
  twice.insert(twice.end(), twice.begin(), twice.end());  // each colour twice: the lower index wins
  const struct {
    const char* name;
    std::vector<uint8_t> rgb;
  } cases[] = {
      {"256 at random", randomPalette(256)}, {"greys on the axis", greys}, {"one colour", {10, 200, 30}},
      {"along a line", clustered},           {"each twice", twice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RemapPalette palette = MakeRemapPalette(c.rgb);
    for (int i = 0; i < 20000; ++i) {
      const uint8_t colour[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
      ASSERT_EQ(NearestIndex(palette, colour), BruteNearest(c.rgb, colour))
          << int(colour[0]) << "," << int(colour[1]) << "," << int(colour[2]);
    }
    // A whole picture undithered: each pixel's search starts from the one
    // before's colour, or is answered by the cache, and still finds the nearest.
    std::vector<Rgb> noise(64 * 64);
    for (Rgb& n : noise) n = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    for (const auto& f : std::vector<std::function<Rgb(int, int)>>{
             Gradient, Grainy, [&](int x, int y) { return noise[size_t(y * 64 + x) % 4096 / 2]; }}) {
      const HostPicture source = PictureOf(64, 64, f);
      HostPicture picture = source;
      MapWhole(picture, c.rgb, 0.0f, false);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          const Rgb in = At(source, x, y);
          const int i = BruteNearest(c.rgb, in.data());
          ASSERT_EQ(At(picture, x, y), (Rgb{c.rgb[size_t(3 * i)], c.rgb[size_t(3 * i + 1)], c.rgb[size_t(3 * i + 2)]}))
              << x << "," << y;
        }
    }
  }
}

// Holes stay holes and take no error; no pixel comes out in the hole colour,
// a colour mapped to it moving one step of blue as the plug-in needs.
TEST(RemapTest, HolesStayHolesAndTheHoleColourIsNeverMade) {
  const Rgb magenta = {255, 0, 255};
  auto holey = [&](int x, int y) { return (x / 3 + y / 2) % 4 == 0 ? magenta : Gradient(x, y); };
  auto nearMagenta = [&](int x, int y) { return Rgb{Clamp(250 + x % 6), Clamp(y % 5), Clamp(250 + y % 6)}; };
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 64; ++i) ramp.insert(ramp.end(), {uint8_t(i * 4), uint8_t(i * 3), uint8_t(200 - i * 2)});
  std::vector<uint8_t> withMagenta = ramp;
  withMagenta.insert(withMagenta.end(), magenta.begin(), magenta.end());
  const struct {
    const char* name;
    std::function<Rgb(int, int)> f;
    std::vector<uint8_t> palette;
    bool holes;
  } cases[] = {
      {"holes in a gradient", holey, ramp, true},
      {"holes, the palette holding their colour", holey, withMagenta, true},
      {"no holes, pixels near the hole colour", nearMagenta, withMagenta, false},
      {"no holes, pixels of the hole colour", [&](int, int) { return magenta; }, withMagenta, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostPicture source = PictureOf(60, 40, c.f);
    HostPicture picture = source;
    MapWhole(picture, c.palette, 1.0f, c.holes);
    std::set<Rgb> allowed;
    for (size_t i = 0; i + 2 < c.palette.size(); i += 3) {
      Rgb e = {c.palette[i], c.palette[i + 1], c.palette[i + 2]};
      if (e == magenta) e[2] ^= 1;
      allowed.insert(e);
    }
    bool movedOne = false;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const Rgb in = At(source, x, y), out = At(picture, x, y);
        if (c.holes && in == magenta) {
          ASSERT_EQ(out, magenta) << x << "," << y;
          continue;
        }
        ASSERT_NE(out, magenta) << x << "," << y;
        ASSERT_TRUE(allowed.count(out)) << x << "," << y;
        movedOne = movedOne || out == Rgb{255, 0, 254};
      }
    if (c.palette == withMagenta && !c.holes) {
      EXPECT_TRUE(movedOne);
    }
  }
}

// A picture whose colours are all in the palette is its own best mapping:
// no dithering noise, at any level, holes or not.
TEST(RemapTest, ColoursInThePaletteMapToThemselves) {
  std::vector<uint8_t> palette;
  for (int i = 0; i < 200; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) % 256)});
  auto entry = [&](int i) { return Rgb{palette[size_t(3 * i)], palette[size_t(3 * i + 1)], palette[size_t(3 * i + 2)]}; };
  std::mt19937 rng(5);
  std::vector<int> picks(64 * 48);
  for (int& p : picks) p = int(rng() % 200);
  const struct {
    const char* name;
    std::function<Rgb(int, int)> f;
    float dither;
    bool holes;
  } cases[] = {
      {"flat blocks", [&](int x, int y) { return entry((x / 8) * 6 + y / 8); }, 1.0f, false},
      {"every pixel another entry", [&](int x, int y) { return entry(picks[size_t(y * 64 + x)]); }, 1.0f, false},
      {"neighbouring entries, half dithered", [&](int x, int y) { return entry((x + y) % 200); }, 0.5f, false},
      {"with holes", [&](int x, int y) { return (x + y) % 5 == 0 ? Rgb{255, 0, 255} : entry(x * 3); }, 1.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostPicture source = PictureOf(64, 48, c.f);
    HostPicture picture = source;
    MapWhole(picture, palette, c.dither, c.holes);
    EXPECT_EQ(picture.pixels, source.pixels);
  }
}

// A flat area the palette lacks stays flat while its nearest colour is
// within 32 levels (a screen's swatch the palette merged, not speckled); one
// farther off is dithered, so the area still shows its colour on average.
TEST(RemapTest, FlatAreasStayFlatUnlessTheirColourIsFarOff) {
  const std::vector<uint8_t> palette = {0, 0, 0, 100, 100, 100, 160, 160, 160, 255, 255, 255};
  const struct {
    const char* name;
    uint8_t level;
    size_t colours;  // distinct colours mapped
  } cases[] = {
      {"15 levels from the nearest", 115, 1},
      {"18 levels, each channel", 118, 1},
      {"halfway between two entries, 30 levels off", 130, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostPicture picture = PictureOf(48, 32, [&](int, int) { return Rgb{c.level, c.level, c.level}; });
    MapWhole(picture, palette, 1.0f, false);
    std::set<Rgb> mapped;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) mapped.insert(At(picture, x, y));
    EXPECT_EQ(mapped.size(), c.colours);
  }
}

// A stripe reads and writes only its own rows: mapped in any order (as the
// workers take them), the stripes give the same bytes, so the number of
// threads changes none.
TEST(RemapTest, StripesGiveTheSameBytesInAnyOrder) {
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 32; ++i) ramp.insert(ramp.end(), {uint8_t(i * 8), uint8_t(i * 5), uint8_t(255 - i * 8)});
  const RemapPalette palette = MakeRemapPalette(ramp);
  const struct {
    const char* name;
    std::function<Rgb(int, int)> f;
  } cases[] = {{"gradient", Gradient}, {"grainy", Grainy}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostPicture source = PictureOf(50, 90, c.f);
    const size_t stripes[][2] = {{0, 30}, {30, 60}, {60, 90}};
    HostPicture forward = source, backward = source;
    for (const auto& s : stripes) RemapStripe(forward, s[0], s[1], palette, 1.0f, false, forward.transparentColor);
    for (int i = 2; i >= 0; --i)
      RemapStripe(backward, stripes[i][0], stripes[i][1], palette, 1.0f, false, backward.transparentColor);
    EXPECT_EQ(forward.pixels, backward.pixels);
  }
}

// As near the source as libimagequant's own mapping of the same palette, on
// both sides: no worse, and a smooth gradient dithered about as much (not
// left in bands, which would be nearer).
TEST(RemapTest, AsNearTheSourceAsLibimagequantsMapping) {
  const struct {
    const char* name;
    std::function<Rgb(int, int)> f;
    int limit;
    float dither;
    double below, above;  // own PSNR at most this far below and above libimagequant's, dB
  } cases[] = {
      {"gradient, 253 colours", Gradient, 253, 1.0f, 0.35, 0.3},
      {"gradient, 16 colours", Gradient, 16, 1.0f, 0.35, 0.3},
      {"grainy, 253 colours", Grainy, 253, 1.0f, 0.15, 0.5},
      {"grainy, half dithered", Grainy, 253, 0.5f, 0.15, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostPicture source = PictureOf(160, 120, c.f);
    HostPicture own = source, theirs = source;
    std::string error;
    ASSERT_TRUE(ReduceQualityColors(theirs, c.limit, c.dither, false, source.transparentColor, nullptr, false, error))
        << error;
    ASSERT_TRUE(ReduceQualityColors(own, c.limit, c.dither, false, source.transparentColor, nullptr, true, error))
        << error;
    const double ownPsnr = Psnr(own, source), theirPsnr = Psnr(theirs, source);
    EXPECT_GE(ownPsnr, theirPsnr - c.below) << ownPsnr << " against " << theirPsnr;
    EXPECT_LE(ownPsnr, theirPsnr + c.above) << ownPsnr << " against " << theirPsnr;
  }
}

}  // namespace
