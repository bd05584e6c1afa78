#include "host/prep/Remap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

RemapPalette MakeRemapPalette(const std::vector<uint8_t>& rgb) {
  RemapPalette palette;
  const size_t count = std::min<size_t>(rgb.size() / 3, 65535);
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min<int>(low[c], rgb[3 * i + c]);
      high[c] = std::max<int>(high[c], rgb[3 * i + c]);
    }
  // The widest channel tells most colours apart, so it prunes the search most.
  palette.keyChannel = 1;
  for (int c : {0, 2})
    if (high[c] - low[c] > high[palette.keyChannel] - low[palette.keyChannel]) palette.keyChannel = c;
  palette.sorted.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    RemapPalette::Entry e{{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}, rgb[3 * i + palette.keyChannel], uint16_t(i)};
    palette.sorted.push_back(e);
  }
  std::sort(palette.sorted.begin(), palette.sorted.end(), [](const RemapPalette::Entry& a, const RemapPalette::Entry& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  size_t i = 0;
  for (int v = 0; v <= 256; ++v) {
    while (i < palette.sorted.size() && palette.sorted[i].key < v) ++i;
    palette.firstAtLeast[v] = uint16_t(i);
  }
  return palette;
}

namespace {

int Distance(const uint8_t a[3], const uint8_t b[3]) {
  const int r = int(a[0]) - b[0], g = int(a[1]) - b[1], bl = int(a[2]) - b[2];
  return r * r + g * g + bl * bl;
}

// The nearest entry, given one already known (`best`, its distance
// `bestDistance`): the search walks out both ways from the colour's key and
// stops on each side where the key alone is farther than the best so far.
const RemapPalette::Entry* Nearest(const RemapPalette& palette, const uint8_t rgb[3], const RemapPalette::Entry* best,
                                   int bestDistance) {
  const std::vector<RemapPalette::Entry>& sorted = palette.sorted;
  const int v = rgb[palette.keyChannel];
  const ptrdiff_t n = ptrdiff_t(sorted.size());
  ptrdiff_t up = palette.firstAtLeast[v], down = up - 1;
  bool upOpen = up < n, downOpen = down >= 0;
  auto consider = [&](const RemapPalette::Entry& e) {
    const int d = Distance(e.c, rgb);
    if (d < bestDistance || (d == bestDistance && (best == nullptr || e.index < best->index))) {
      bestDistance = d;
      best = &e;
    }
  };
  while (upOpen || downOpen) {
    if (upOpen) {
      const RemapPalette::Entry& e = sorted[size_t(up)];
      const int k = e.key - v;
      if (k * k > bestDistance) {
        upOpen = false;
      } else {
        consider(e);
        upOpen = ++up < n;
      }
    }
    if (downOpen) {
      const RemapPalette::Entry& e = sorted[size_t(down)];
      const int k = v - e.key;
      if (k * k > bestDistance) {
        downOpen = false;
      } else {
        consider(e);
        downOpen = --down >= 0;
      }
    }
  }
  return best;
}

// The stripe's last colours and their entries: photographs repeat colours
// nearby, flat areas and exact colours all the time. Holds only what the
// search would find, so it changes no pixel.
struct NearestCache {
  static constexpr size_t kSlots = 4096;
  std::vector<uint32_t> keys = std::vector<uint32_t>(kSlots, 0);
  std::vector<const RemapPalette::Entry*> entries = std::vector<const RemapPalette::Entry*>(kSlots, nullptr);
};

const RemapPalette::Entry& CachedNearest(const RemapPalette& palette, NearestCache& cache, const uint8_t rgb[3],
                                         const RemapPalette::Entry* hint) {
  const uint32_t key = 1u << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  const size_t slot = (key * 2654435761u) >> 20;
  if (cache.keys[slot] == key) return *cache.entries[slot];
  const RemapPalette::Entry* found =
      hint ? Nearest(palette, rgb, hint, Distance(hint->c, rgb)) : Nearest(palette, rgb, nullptr, INT_MAX);
  cache.keys[slot] = key;
  cache.entries[slot] = found;
  return *found;
}

// How much of the carried error a pixel takes, from its contrast with its
// four neighbours (the sum of the channels' differences, the largest) and
// from its squared distance to its nearest colour. Measured on the bench's
// photographs, screens and a smooth gradient against libimagequant's
// dithering (bench/README.md): textured and edge pixels above a contrast of
// 40 take none (the grain already hides bands there, and dithering it is
// only noise); a pixel whose nearest colour is as close as its own takes
// none, and it takes all from a squared distance of 16 (a gradient's bands
// then dither as libimagequant's do), but a pixel wholly like its neighbours
// (a flat area, where no band can show) only from 128.
constexpr float kSmoothContrast = 4;   // up to this: all the error
constexpr float kEdgeContrast = 40;    // from this: none
constexpr float kFullDistance = 16;    // squared distance to the nearest colour that takes all of it
constexpr float kFlatFullDistance = 128;
// The error carried from one pixel, each channel, at most: a colour the
// palette cannot reach (out at its edge) would otherwise push its error on
// and on.
constexpr float kMostError = 32;

}  // namespace

const RemapPalette::Entry& NearestEntry(const RemapPalette& palette, const uint8_t rgb[3]) {
  return *Nearest(palette, rgb, nullptr, INT_MAX);
}

void RemapStripe(HostPicture& picture, size_t first, size_t end, const RemapPalette& palette, float dither,
                 bool holes, const uint8_t holeColor[3]) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  if (first >= end || w == 0 || palette.sorted.empty()) return;
  auto rowOf = [&](size_t y) { return picture.pixels.data() + (h - 1 - y) * w * 3; };
  auto isHole = [&](const uint8_t* bgr) {
    return holes && bgr[2] == holeColor[0] && bgr[1] == holeColor[1] && bgr[0] == holeColor[2];
  };
  NearestCache cache;
  // The error carried to this row and the next, three floats a pixel, with a
  // pixel's room either side.
  std::vector<float> carried((w + 2) * 3, 0.0f), next((w + 2) * 3, 0.0f);
  // The rows' own colours before mapping, for the contrast around a pixel.
  std::vector<uint8_t> above(w * 3), here(w * 3);
  const float diffused = std::clamp(dither, 0.0f, 1.0f);
  for (size_t y = first; y < end; ++y) {
    uint8_t* row = rowOf(y);
    std::copy(row, row + w * 3, here.begin());
    const uint8_t* below = y + 1 < end ? rowOf(y + 1) : nullptr;
    const uint8_t* up = y > first ? above.data() : nullptr;
    // Serpentine: every other row right to left, so the error does not lean one way.
    const bool back = ((y - first) & 1) != 0;
    const ptrdiff_t step = back ? -1 : 1;
    for (size_t i = 0; i < w; ++i) {
      const size_t x = back ? w - 1 - i : i;
      uint8_t* p = row + 3 * x;
      const uint8_t* src = here.data() + 3 * x;
      if (isHole(src)) continue;  // a hole stays a hole, and takes no error
      const uint8_t rgb[3] = {src[2], src[1], src[0]};
      const RemapPalette::Entry& plain = CachedNearest(palette, cache, rgb, nullptr);
      // How much of the carried error this pixel takes: none on strong edges
      // and texture (they hide banding, and dithering there is noise), none
      // where the nearest colour is already close.
      int contrast = 0;
      auto against = [&](const uint8_t* n) {
        contrast = std::max(contrast, std::abs(int(n[0]) - src[0]) + std::abs(int(n[1]) - src[1]) +
                                          std::abs(int(n[2]) - src[2]));
      };
      if (x > 0) against(src - 3);
      if (x + 1 < w) against(src + 3);
      if (up) against(up + 3 * x);
      if (below) against(below + 3 * x);
      const float edge = std::clamp((kEdgeContrast - float(contrast)) / (kEdgeContrast - kSmoothContrast), 0.0f, 1.0f);
      const float off = float(Distance(plain.c, rgb));
      const float close = std::clamp(off / (contrast == 0 ? kFlatFullDistance : kFullDistance), 0.0f, 1.0f);
      const float weight = edge * close;
      float* e = carried.data() + (x + 1) * 3;
      float target[3];
      uint8_t wanted[3];
      for (int c = 0; c < 3; ++c) {
        target[c] = std::clamp(float(rgb[c]) + weight * e[c], 0.0f, 255.0f);
        wanted[c] = uint8_t(std::lround(target[c]));
      }
      const RemapPalette::Entry& chosen =
          (wanted[0] == rgb[0] && wanted[1] == rgb[1] && wanted[2] == rgb[2]) ? plain
                                                                               : CachedNearest(palette, cache, wanted, &plain);
      p[0] = chosen.c[2];
      p[1] = chosen.c[1];
      p[2] = chosen.c[0];
      // A colour the plug-in would take for transparent moves by one step of blue.
      if (p[2] == holeColor[0] && p[1] == holeColor[1] && p[0] == holeColor[2]) p[0] = uint8_t(p[0] ^ 1);
      // Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below.
      float* ahead = e + step * 3;
      float* nextHere = next.data() + (x + 1) * 3;
      for (int c = 0; c < 3; ++c) {
        const float out = std::clamp((target[c] - float(p[2 - c])) * diffused, -kMostError, kMostError);
        ahead[c] += out * (7.0f / 16);
        nextHere[c - step * 3] += out * (3.0f / 16);
        nextHere[c] += out * (5.0f / 16);
        nextHere[c + step * 3] += out * (1.0f / 16);
      }
    }
    std::swap(carried, next);
    std::fill(next.begin(), next.end(), 0.0f);
    std::swap(above, here);
  }
}
