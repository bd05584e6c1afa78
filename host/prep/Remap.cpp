#include "host/prep/Remap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

namespace {

int Distance(const uint8_t a[3], const uint8_t b[3]) {
  const int r = int(a[0]) - b[0], g = int(a[1]) - b[1], bl = int(a[2]) - b[2];
  return r * r + g * g + bl * bl;
}

float KeyOf(const RemapPalette& palette, const uint8_t rgb[3]) {
  return palette.axis[0] * float(rgb[0]) + palette.axis[1] * float(rgb[1]) + palette.axis[2] * float(rgb[2]);
}

// The principal axis of the colours (power iteration on their covariance,
// from the grey axis): along it most colours lie apart, so the runs the
// search measures are shortest.
void FindAxis(const std::vector<uint8_t>& rgb, size_t count, float axis[3]) {
  double mean[3] = {0, 0, 0}, cov[3][3] = {};
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) mean[c] += rgb[3 * i + c] / double(count);
  for (size_t i = 0; i < count; ++i)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) cov[a][b] += (rgb[3 * i + a] - mean[a]) * (rgb[3 * i + b] - mean[b]);
  double v[3] = {1, 1, 1};
  for (int round = 0; round < 32; ++round) {
    double next[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) next[a] += cov[a][b] * v[b];
    const double length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
    if (length < 1e-9) break;  // one colour: any axis will do
    for (int a = 0; a < 3; ++a) v[a] = next[a] / length;
  }
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int a = 0; a < 3; ++a) axis[a] = float(v[a] / length);
}

int Bucket(float key) {
  return std::clamp(int(std::floor(key)) + RemapPalette::kKeyOffset, 0, 2 * RemapPalette::kKeyOffset + 1);
}

// The places are rounded floats: a run reaches this much farther than the
// bound, so no entry within the bound is ever left out.
constexpr float kKeySlack = 0.01f;

// The nearest entry to `rgb` among those no farther than `bound` (squared;
// an entry as near as that must exist): every entry of the run whose places
// are within the bound's root is measured, and the least (distance, index)
// taken, with no branch to mispredict. Measuring a few entries past the run
// changes nothing: the nearest is in it.
int NearestWithin(const RemapPalette& palette, const uint8_t rgb[3], int bound) {
  const float key = KeyOf(palette, rgb), reach = std::sqrt(float(bound)) + kKeySlack;
  const size_t first = palette.firstAtLeast[Bucket(key - reach)];
  const size_t end = palette.firstAtLeast[std::min(Bucket(key + reach) + 1, 2 * RemapPalette::kKeyOffset + 1)];
  const float* r = palette.r.data();
  const float* g = palette.g.data();
  const float* b = palette.b.data();
  const int32_t* index = palette.index.data();
#if defined(__SSE2__)
  // Distance (below 2^18, or 2^23 for padding) and index (below 2^8) in one
  // signed number, four at a time; SSE2 has no 32-bit min, so compare and pick.
  const __m128 cr = _mm_set1_ps(float(rgb[0])), cg = _mm_set1_ps(float(rgb[1])), cb = _mm_set1_ps(float(rgb[2]));
  __m128i best = _mm_set1_epi32(INT32_MAX);
  for (size_t i = first; i < end; i += 4) {
    const __m128 dr = _mm_sub_ps(_mm_loadu_ps(r + i), cr);
    const __m128 dg = _mm_sub_ps(_mm_loadu_ps(g + i), cg);
    const __m128 db = _mm_sub_ps(_mm_loadu_ps(b + i), cb);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
    const __m128i packed = _mm_or_si128(_mm_slli_epi32(_mm_cvttps_epi32(d), 8),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + i)));
    const __m128i less = _mm_cmpgt_epi32(best, packed);
    best = _mm_or_si128(_mm_and_si128(less, packed), _mm_andnot_si128(less, best));
  }
  int32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), best);
  const int32_t least = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
  return int(least & 0xff);
#else
  const float cr = rgb[0], cg = rgb[1], cb = rgb[2];
  int32_t least = INT32_MAX;
  for (size_t i = first; i < end; ++i) {
    const float dr = r[i] - cr, dg = g[i] - cg, db = b[i] - cb;
    least = std::min(least, int32_t(dr * dr + dg * dg + db * db) << 8 | index[i]);
  }
  return int(least & 0xff);
#endif
}

}  // namespace

RemapPalette MakeRemapPalette(const std::vector<uint8_t>& rgb) {
  RemapPalette palette;
  const size_t count = std::min<size_t>(rgb.size() / 3, 256);
  FindAxis(rgb, count, palette.axis);
  for (size_t i = 0; i < count; ++i) palette.colors.push_back(RemapPalette::Color{{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}, 0});
  for (RemapPalette::Color& e : palette.colors) {
    int nearest = INT_MAX;
    for (const RemapPalette::Color& f : palette.colors)
      if (&f != &e) nearest = std::min(nearest, Distance(e.c, f.c));
    e.alone = nearest;
  }
  std::vector<size_t> order(count);
  std::vector<float> keys(count);
  for (size_t i = 0; i < count; ++i) {
    order[i] = i;
    keys[i] = KeyOf(palette, palette.colors[i].c);
  }
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
  for (size_t i : order) {
    palette.keys.push_back(keys[i]);
    palette.r.push_back(palette.colors[i].c[0]);
    palette.g.push_back(palette.colors[i].c[1]);
    palette.b.push_back(palette.colors[i].c[2]);
    palette.index.push_back(int32_t(i));
  }
  // Padding: farther than any colour, and below 2^31 still once shifted by 8.
  for (size_t i = 0; i < RemapPalette::kPad; ++i) {
    palette.r.push_back(-1000.0f);
    palette.g.push_back(-1000.0f);
    palette.b.push_back(-1000.0f);
    palette.index.push_back(0);
  }
  size_t i = 0;
  for (int v = 0; v <= 2 * RemapPalette::kKeyOffset + 1; ++v) {
    while (i < count && palette.keys[i] < float(v - RemapPalette::kKeyOffset)) ++i;
    palette.firstAtLeast[v] = uint16_t(i);
  }
  return palette;
}

int NearestIndex(const RemapPalette& palette, const uint8_t rgb[3]) {
  return NearestWithin(palette, rgb, 3 * 255 * 255);
}

namespace {

// The stripe's last colours and their entries: photographs repeat colours
// nearby, flat areas and exact colours all the time. Holds only what the
// search would find, so it changes no pixel.
struct NearestCache {
  static constexpr size_t kSlots = 65536;
  std::vector<uint32_t> keys = std::vector<uint32_t>(kSlots, 0);
  std::vector<uint8_t> entries = std::vector<uint8_t>(kSlots, 0);
};

// The nearest entry to `rgb`, `hint` (an entry, or -1) a likely one.
int CachedNearest(const RemapPalette& palette, NearestCache& cache, const uint8_t rgb[3], int hint) {
  int bound = 3 * 255 * 255;
  if (hint >= 0) {
    bound = Distance(palette.colors[size_t(hint)].c, rgb);
    if (4 * bound < palette.colors[size_t(hint)].alone) return hint;
  }
  const uint32_t key = 1u << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  const size_t slot = (key * 2654435761u) >> 16;
  if (cache.keys[slot] == key) return cache.entries[slot];
  const int found = NearestWithin(palette, rgb, bound);
  cache.keys[slot] = key;
  cache.entries[slot] = uint8_t(found);
  return found;
}

// How much of the carried error a pixel takes, from its contrast with its
// four neighbours (the sum of the channels' differences, the largest) and
// from its squared distance to its nearest colour. Measured on the bench's
// photographs, screens and a smooth gradient against libimagequant's
// dithering (bench/README.md): edge and textured pixels from a contrast of
// 32 take none (grain already hides bands there, and dithering it is only
// noise); a pixel whose colour is in the palette takes none, and it takes
// all from a squared distance of 20 to its nearest colour (a gradient's bands
// then dither as libimagequant's do). A pixel wholly like its neighbours (a
// flat area, where no band can show) takes none until its nearest colour is
// 32 levels off (a squared distance of 1024), when the area would show
// another colour; then all of it. A screen's flat swatches and buttons whose
// colours the palette merged stay flat, not speckled (on the bench's ui set
// 0.37 dB nearer the source in 2 % fewer bytes; photographs, whose pixels are
// seldom wholly flat, the same).
constexpr float kSmoothContrast = 6;   // up to this: all the error
constexpr float kEdgeContrast = 32;    // from this: none
constexpr float kFullDistance = 20;    // squared distance to the nearest colour that takes all of it
constexpr int kFlatDitherDistance = 1024;
// The error carried from one pixel, each channel, at most: a colour the
// palette cannot reach (out at its edge) would otherwise push its error on
// and on.
constexpr float kMostError = 32;

// The two factors of a pixel's share, made once from the same expressions so
// every value is the same float, without a division a pixel.
struct Weights {
  float edge[3 * 255 + 1];         // by contrast
  float close[int(kFullDistance)];  // by squared distance; 1 beyond
};

Weights MakeWeights() {
  Weights w{};
  for (int contrast = 0; contrast <= 3 * 255; ++contrast)
    w.edge[contrast] =
        std::clamp((kEdgeContrast - float(contrast)) / (kEdgeContrast - kSmoothContrast), 0.0f, 1.0f);
  for (int off = 0; off < int(kFullDistance); ++off) w.close[off] = std::clamp(float(off) / kFullDistance, 0.0f, 1.0f);
  return w;
}

const Weights kWeights = MakeWeights();

}  // namespace

void RemapStripe(HostPicture& picture, size_t first, size_t end, const RemapPalette& palette, float dither,
                 bool holes, const uint8_t holeColor[3]) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  if (first >= end || w == 0 || palette.colors.empty()) return;
  auto rowOf = [&](size_t y) { return picture.pixels.data() + (h - 1 - y) * w * 3; };
  auto isHole = [&](const uint8_t* bgr) {
    return holes && bgr[2] == holeColor[0] && bgr[1] == holeColor[1] && bgr[0] == holeColor[2];
  };
  NearestCache cache;
  int last = -1;
  // The error carried to this row and the next, red, green, blue and a
  // spare float a pixel (four for SSE), with a pixel's room either side.
  std::vector<float> carried((w + 2) * 4, 0.0f), next((w + 2) * 4, 0.0f);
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
      // The pixel before's colour is the likeliest.
      const int plainIndex = CachedNearest(palette, cache, rgb, last);
      last = plainIndex;
      const RemapPalette::Color& plain = palette.colors[size_t(plainIndex)];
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
      const float edge = kWeights.edge[contrast];
      const int off = Distance(plain.c, rgb);
      const float close = contrast == 0                ? (off < kFlatDitherDistance ? 0.0f : 1.0f)
                          : off < int(kFullDistance) ? kWeights.close[off]
                                                     : 1.0f;
      const float weight = edge * close;
      float* e = carried.data() + (x + 1) * 4;
      uint8_t wanted[3];
#if defined(__SSE2__)
      // The same float operations as below, a channel a lane: std::clamp(v,
      // lo, hi) is min(hi, max(lo, v)) in SSE's operand order, zeros' signs too.
      const __m128 source = _mm_setr_ps(float(rgb[0]), float(rgb[1]), float(rgb[2]), 0.0f);
      const __m128 target = _mm_min_ps(_mm_set1_ps(255.0f), _mm_max_ps(_mm_setzero_ps(),
          _mm_add_ps(source, _mm_mul_ps(_mm_set1_ps(weight), _mm_loadu_ps(e)))));
      int32_t rounded[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rounded), _mm_cvttps_epi32(_mm_add_ps(target, _mm_set1_ps(0.5f))));
      for (int c = 0; c < 3; ++c) wanted[c] = uint8_t(rounded[c]);
#else
      float target[3];
      for (int c = 0; c < 3; ++c) {
        target[c] = std::clamp(float(rgb[c]) + weight * e[c], 0.0f, 255.0f);
        wanted[c] = uint8_t(target[c] + 0.5f);
      }
#endif
      const bool same = wanted[0] == rgb[0] && wanted[1] == rgb[1] && wanted[2] == rgb[2];
      const RemapPalette::Color& chosen =
          palette.colors[size_t(same ? plainIndex : CachedNearest(palette, cache, wanted, plainIndex))];
      p[0] = chosen.c[2];
      p[1] = chosen.c[1];
      p[2] = chosen.c[0];
      // A colour the plug-in would take for transparent moves by one step of blue.
      if (p[2] == holeColor[0] && p[1] == holeColor[1] && p[0] == holeColor[2]) p[0] = uint8_t(p[0] ^ 1);
      // Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below.
      float* ahead = e + step * 4;
      float* nextHere = next.data() + (x + 1) * 4;
#if defined(__SSE2__)
      const __m128 mapped = _mm_setr_ps(float(p[2]), float(p[1]), float(p[0]), 0.0f);
      const __m128 out = _mm_min_ps(_mm_set1_ps(kMostError), _mm_max_ps(_mm_set1_ps(-kMostError),
          _mm_mul_ps(_mm_sub_ps(target, mapped), _mm_set1_ps(diffused))));
      auto add = [&](float* to, float share) {
        _mm_storeu_ps(to, _mm_add_ps(_mm_loadu_ps(to), _mm_mul_ps(out, _mm_set1_ps(share))));
      };
      add(ahead, 7.0f / 16);
      add(nextHere - step * 4, 3.0f / 16);
      add(nextHere, 5.0f / 16);
      add(nextHere + step * 4, 1.0f / 16);
#else
      for (int c = 0; c < 3; ++c) {
        const float out = std::clamp((target[c] - float(p[2 - c])) * diffused, -kMostError, kMostError);
        ahead[c] += out * (7.0f / 16);
        nextHere[c - step * 4] += out * (3.0f / 16);
        nextHere[c] += out * (5.0f / 16);
        nextHere[c + step * 4] += out * (1.0f / 16);
      }
#endif
    }
    std::swap(carried, next);
    std::fill(next.begin(), next.end(), 0.0f);
    std::swap(above, here);
  }
}
