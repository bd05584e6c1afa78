// libimagequant on the host's pictures (blue, green, red, bottom row first).
#include "host/prep/Quality.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "host/prep/Remap.h"
#include "host/prep/Workers.h"

int ExactColorLimit(int maxColors, bool transparentPixels) { return maxColors - (transparentPixels ? 3 : 2); }

namespace {

bool IsHole(const uint8_t* bgr, bool holes, const uint8_t holeColor[3]) {
  return holes && bgr[2] == holeColor[0] && bgr[1] == holeColor[1] && bgr[0] == holeColor[2];
}

// Pixel (x, y) of the picture, counted from its top row, as libimagequant takes it.
liq_color RgbaAt(const HostPicture& picture, size_t x, size_t y, bool holes, const uint8_t holeColor[3]) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  const uint8_t* p = picture.pixels.data() + ((h - 1 - y) * w + x) * 3;
  if (IsHole(p, holes, holeColor)) return liq_color{0, 0, 0, 0};
  return liq_color{p[2], p[1], p[0], 255};
}

// libimagequant reads the frame row by row from the picture itself, so no
// second copy of the frame is held while it works: rows `firstRow` on, from
// the top.
struct RowSource {
  const HostPicture* picture = nullptr;
  size_t firstRow = 0;
  bool holes = false;
  const uint8_t* holeColor = nullptr;
};

void ReadRow(liq_color out[], int row, int width, void* user) {
  const RowSource& source = *static_cast<const RowSource*>(user);
  const HostPicture& picture = *source.picture;
  const size_t y = source.firstRow + size_t(row);
  const uint8_t* p = picture.pixels.data() + (size_t(picture.height) - 1 - y) * size_t(picture.width) * 3;
  for (int x = 0; x < width; ++x, p += 3)
    out[x] = IsHole(p, source.holes, source.holeColor) ? liq_color{0, 0, 0, 0} : liq_color{p[2], p[1], p[0], 255};
}

struct Liq {
  liq_attr* attr = nullptr;
  liq_image* image = nullptr;
  liq_result* result = nullptr;
  ~Liq() {
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    if (attr) liq_attr_destroy(attr);
  }
};

// Frames are reduced side by side on the host's own workers, and their rows
// mapped in stripes on them: libimagequant's OpenMP team (when it was built
// with one) would only compete with them, and spins on a busy machine, so it
// is held to one thread. The OpenMP runtime is the one libimagequant brought
// in, so it is looked up, not linked.
using SetOpenMpThreads = void (*)(int);
SetOpenMpThreads OpenMpThreadSetter() {
  static const SetOpenMpThreads set = reinterpret_cast<SetOpenMpThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  return set;
}

// Quality 0..100 (libimagequant never refuses a frame) at speed 7 with the
// dither map (which keeps the dithering off edges and flat areas): within
// 0.1 to 0.4 dB of speed 5 in half the quantization time. libimagequant keeps
// that map at speed 7 only when it may run more than one OpenMP thread, so it
// is told two while the speed is set and then held to one. Without OpenMP
// there is no map at speed 7, and speed 5 keeps it; faster settings lose 1 to
// 3 dB on video and photographs.
liq_attr* MakeAttr(int colors) {
  const SetOpenMpThreads set = OpenMpThreadSetter();
  liq_attr* attr = liq_attr_create();
  if (attr == nullptr) return nullptr;
  liq_set_max_colors(attr, std::clamp(colors, 2, 256));
  liq_set_quality(attr, 0, 100);
  if (set) {
    set(2);
    liq_set_speed(attr, 7);
  } else {
    liq_set_speed(attr, 5);
  }
  if (set) set(1);
  return attr;
}

constexpr size_t kSampledPixels = 65536;

std::string LiqError(const char* what, liq_error code) {
  return std::string("libimagequant could not ") + what + " (error " + std::to_string(int(code)) + ")";
}

}  // namespace

namespace {

// Whether the pixels that `counted(x, y, p)` takes have at most `limit` colours.
template <typename Counted>
bool ColorsFit(const HostPicture& picture, int limit, Counted counted) {
  std::unordered_set<uint32_t> seen;
  seen.reserve(size_t(limit) * 2 + 2);
  uint32_t last = 0xffffffffu;
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  for (size_t row = 0; row < h; ++row) {
    const uint8_t* p = picture.pixels.data() + row * w * 3;
    for (size_t x = 0; x < w; ++x, p += 3) {
      if (!counted(x, h - 1 - row, p)) continue;
      uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      if (c == last) continue;
      last = c;
      if (seen.insert(c).second && seen.size() > size_t(limit)) return false;
    }
  }
  return true;
}

}  // namespace

bool FitsColorLimit(const HostPicture& picture, int limit, bool holes, const uint8_t holeColor[3]) {
  return ColorsFit(picture, limit, [&](size_t, size_t, const uint8_t* p) { return !IsHole(p, holes, holeColor); });
}

bool FitsColorLimit(const HostPicture& picture, int limit, const PixelBits& counted) {
  const size_t w = size_t(picture.width);
  return ColorsFit(picture, limit, [&](size_t x, size_t y, const uint8_t*) { return BitAt(counted, y * w + x); });
}

struct SharedPaletteBuilder {
  liq_attr* attr = nullptr;
  liq_histogram* histogram = nullptr;
};

void SharedPaletteBuilderDeleter::operator()(SharedPaletteBuilder* builder) const {
  if (builder->histogram) liq_histogram_destroy(builder->histogram);
  if (builder->attr) liq_attr_destroy(builder->attr);
  delete builder;
}

SharedPaletteHandle StartSharedPalette() {
  SharedPaletteHandle builder(new SharedPaletteBuilder);
  builder->attr = MakeAttr(256);
  if (builder->attr) builder->histogram = liq_histogram_create(builder->attr);
  return builder;
}

bool AddToSharedPalette(SharedPaletteBuilder& builder, const HostPicture& picture, bool holes,
                        const uint8_t holeColor[3], std::string& error) {
  if (builder.histogram == nullptr) {
    error = "libimagequant could not start a palette";
    return false;
  }
  RowSource rows{&picture, 0, holes, holeColor};
  liq_image* image = liq_image_create_custom(builder.attr, ReadRow, &rows, picture.width, picture.height, 0);
  if (image == nullptr) {
    error = "libimagequant could not take the picture";
    return false;
  }
  liq_error code = liq_histogram_add_image(builder.histogram, builder.attr, image);
  liq_image_destroy(image);
  if (code != LIQ_OK) {
    error = LiqError("count the colours", code);
    return false;
  }
  return true;
}

bool FinishSharedPalette(SharedPaletteBuilder& builder, int limit, RgbPalette& rgb, std::string& error) {
  liq_set_max_colors(builder.attr, std::clamp(limit, 2, 256));
  liq_result* result = nullptr;
  liq_error code = liq_histogram_quantize(builder.histogram, builder.attr, &result);
  if (code != LIQ_OK) {
    error = LiqError("make the shared palette", code);
    return false;
  }
  const liq_palette* palette = liq_get_palette(result);
  rgb.clear();
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    if (c.a < 128) continue;  // the holes' entry: holes keep their own colour
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  liq_result_destroy(result);
  return true;
}

bool PaletteOfCounts(const std::vector<ColorCount>& counts, int limit, RgbPalette& rgb, double& meanSquareError,
                     std::string& error) {
  liq_attr* attr = MakeAttr(limit);
  liq_histogram* histogram = attr ? liq_histogram_create(attr) : nullptr;
  std::vector<liq_histogram_entry> entries;
  entries.reserve(counts.size());
  for (const ColorCount& c : counts)
    entries.push_back(liq_histogram_entry{liq_color{uint8_t(c.rgb >> 16), uint8_t(c.rgb >> 8), uint8_t(c.rgb), 255},
                                          c.count});
  liq_result* result = nullptr;
  liq_error code = histogram == nullptr ? LIQ_OUT_OF_MEMORY
                                        : liq_histogram_add_colors(histogram, attr, entries.data(), int(entries.size()), 0.45455);
  if (code == LIQ_OK) code = liq_histogram_quantize(histogram, attr, &result);
  if (code == LIQ_OK) {
    const liq_palette* palette = liq_get_palette(result);
    rgb.clear();
    for (unsigned i = 0; i < palette->count; ++i)
      rgb.insert(rgb.end(), {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    meanSquareError = liq_get_quantization_error(result);
    liq_result_destroy(result);
  } else {
    error = LiqError("make the shared palette", code);
  }
  if (histogram) liq_histogram_destroy(histogram);
  if (attr) liq_attr_destroy(attr);
  return code == LIQ_OK;
}

namespace {

// The frame's palette as libimagequant gives it (red, green, blue, alpha; the
// holes' entry has alpha 0): the shared colours, or the frame's own.
bool FramePalette(const HostPicture& picture, int limit, bool holes, const uint8_t holeColor[3],
                  const RgbPalette* shared, std::vector<liq_color>& colors, std::string& error) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  // The palette of a large frame comes from every other pixel of every other
  // row (every third of every third from 640 x 320 up): as good for the
  // colours (a 640 x 480 pan 0.1 dB better, 640 x 400 slides 0.4 dB
  // worse), in a fraction of the time and memory. The whole frame is then
  // mapped to it.
  const size_t step = w * h >= kSampledPixels * 3 ? 3 : w * h >= kSampledPixels ? 2 : 1;
  const bool sampled = shared == nullptr && step > 1 && w >= step && h >= step;
  std::vector<liq_color> sample;
  bool anyHole = false;
  if (sampled) {
    sample.reserve((w / step) * (h / step));
    for (size_t y = 0; y + step <= h; y += step)
      for (size_t x = 0; x + step <= w; x += step) {
        sample.push_back(RgbaAt(picture, x, y, holes, holeColor));
        anyHole = anyHole || sample.back().a == 0;
      }
  } else {
    for (size_t i = 0; i < w * h && !anyHole; ++i) anyHole = IsHole(picture.pixels.data() + 3 * i, holes, holeColor);
  }
  colors.clear();
  if (shared) {
    for (size_t i = 0; i + 2 < shared->size() && int(i / 3) < limit; i += 3)
      colors.push_back(liq_color{(*shared)[i], (*shared)[i + 1], (*shared)[i + 2], 255});
    if (anyHole) colors.push_back(liq_color{0, 0, 0, 0});
    return true;
  }
  // libimagequant gives the holes a palette entry of their own.
  Liq liq;
  liq.attr = MakeAttr(limit + (anyHole ? 1 : 0));
  if (liq.attr == nullptr) {
    error = "libimagequant could not start";
    return false;
  }
  RowSource rows{&picture, 0, holes, holeColor};
  liq.image = sampled ? liq_image_create_rgba(liq.attr, sample.data(), int(w / step), int(h / step), 0)
                      : liq_image_create_custom(liq.attr, ReadRow, &rows, picture.width, picture.height, 0);
  if (liq.image == nullptr) {
    error = "libimagequant could not take the picture";
    return false;
  }
  liq_error code = liq_image_quantize(liq.image, liq.attr, &liq.result);
  if (code != LIQ_OK) {
    error = LiqError("reduce the colours", code);
    return false;
  }
  const liq_palette* palette = liq_get_palette(liq.result);
  colors.assign(palette->entries, palette->entries + palette->count);
  return true;
}

// Rows of a frame mapped in one piece. The partition depends only on the
// frame's size, so the bytes do not depend on the threads that map them.
constexpr size_t kStripePixels = 32768;
constexpr size_t kShortestStripe = 32;

// Each worker on a frame makes its own libimagequant result for the palette
// (two milliseconds), so a frame takes a worker for every three of its
// stripes, and four at least.
size_t WorkersOnOneFrame(size_t stripes) { return std::max<size_t>(4, stripes / 3); }

size_t StripeCount(size_t width, size_t height) {
  const size_t rows = std::max(kShortestStripe, (kStripePixels + width - 1) / width);
  return std::max<size_t>(1, (height + rows - 1) / rows);
}

// libimagequant's result for the frame's palette as fixed colours, which it
// keeps as they are (it wants some colours counted too: the same ones).
// Making one costs a few milliseconds, so a frame's stripes share a few: a
// result holds no state from one mapping to the next.
struct Mapper {
  Liq liq;
};

struct Mappers {
  std::vector<liq_color> colors;
  float dither = 1.0f;
  std::mutex lock;
  std::vector<std::unique_ptr<Mapper>> idle;
};

bool SameColors(const std::vector<liq_color>& a, const std::vector<liq_color>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const liq_color& x, const liq_color& y) {
           return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
         });
}

// The mappers of a shared palette serve every cell of a build, as every cell
// maps to the same colours (with and without an entry for holes): made once,
// not for every cell. A mapper holds no state from one mapping to the next,
// so which one maps which stripe changes nothing.
Mappers& SharedMappers(const std::vector<liq_color>& colors, float dither) {
  static std::mutex lock;
  static std::vector<std::unique_ptr<Mappers>> pools;
  std::lock_guard<std::mutex> hold(lock);
  for (const std::unique_ptr<Mappers>& pool : pools)
    if (pool->dither == dither && SameColors(pool->colors, colors)) return *pool;
  // Never dropped while the process lives: a stripe may be mapping with one.
  pools.push_back(std::make_unique<Mappers>());
  pools.back()->colors = colors;
  pools.back()->dither = dither;
  return *pools.back();
}

std::unique_ptr<Mapper> MakeMapper(const std::vector<liq_color>& colors, float dither, std::string& error) {
  auto mapper = std::make_unique<Mapper>();
  Liq& liq = mapper->liq;
  liq.attr = MakeAttr(int(colors.size()));
  liq_histogram* histogram = liq.attr ? liq_histogram_create(liq.attr) : nullptr;
  if (histogram == nullptr) {
    error = "libimagequant could not start";
    return nullptr;
  }
  std::vector<liq_histogram_entry> counted;
  for (const liq_color& c : colors) {
    liq_histogram_add_fixed_color(histogram, c, 0);
    counted.push_back(liq_histogram_entry{c, 1});
  }
  liq_error code = liq_histogram_add_colors(histogram, liq.attr, counted.data(), int(counted.size()), 0);
  if (code == LIQ_OK) code = liq_histogram_quantize(histogram, liq.attr, &liq.result);
  liq_histogram_destroy(histogram);
  if (code != LIQ_OK) {
    error = LiqError("take the palette", code);
    return nullptr;
  }
  liq_set_dithering_level(liq.result, std::clamp(dither, 0.0f, 1.0f));
  return mapper;
}

// Maps rows [first, end) of the picture (from its top row) to the frame's
// palette and writes the colours into them. Each stripe dithers on its own,
// so stripes can be mapped side by side.
bool MapStripe(HostPicture& picture, size_t first, size_t end, Mappers& mappers, bool holes,
               const uint8_t holeColor[3], std::string& error) {
  // libimagequant's own OpenMP team stays at one thread on every worker, so
  // its sums (and so the dithering) never depend on the machine.
  if (const SetOpenMpThreads set = OpenMpThreadSetter()) set(1);
  std::unique_ptr<Mapper> mapper;
  {
    std::lock_guard<std::mutex> hold(mappers.lock);
    if (!mappers.idle.empty()) {
      mapper = std::move(mappers.idle.back());
      mappers.idle.pop_back();
    }
  }
  if (!mapper) mapper = MakeMapper(mappers.colors, mappers.dither, error);
  if (!mapper) return false;
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  RowSource rows{&picture, first, holes, holeColor};
  liq_image* image = liq_image_create_custom(mapper->liq.attr, ReadRow, &rows, picture.width, int(end - first), 0);
  if (image == nullptr) {
    error = "libimagequant could not take the picture";
    return false;
  }
  std::vector<uint8_t> indices(w * (end - first));
  liq_error code = liq_write_remapped_image(mapper->liq.result, image, indices.data(), indices.size());
  liq_image_destroy(image);
  if (code != LIQ_OK) {
    error = LiqError("map the picture to its palette", code);
    return false;
  }
  const liq_palette* mapped = liq_get_palette(mapper->liq.result);
  for (size_t y = first; y < end; ++y) {
    uint8_t* row = picture.pixels.data() + (h - 1 - y) * w * 3;
    const uint8_t* in = indices.data() + (y - first) * w;
    for (size_t x = 0; x < w; ++x) {
      uint8_t* p = row + 3 * x;
      if (IsHole(p, holes, holeColor)) continue;  // a hole stays a hole
      const liq_color& c = mapped->entries[in[x]];
      if (c.a < 128) continue;  // cannot happen for an opaque pixel; leave it untouched
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      // A colour the plug-in would take for transparent moves by one step of blue.
      if (p[2] == holeColor[0] && p[1] == holeColor[1] && p[0] == holeColor[2]) p[0] = uint8_t(p[0] ^ 1);
    }
  }
  std::lock_guard<std::mutex> hold(mappers.lock);
  mappers.idle.push_back(std::move(mapper));
  return true;
}

// The remap palette of a shared palette serves every cell of a build: made
// once, not for every cell.
const RemapPalette& SharedRemapPalette(const RgbPalette& rgb) {
  static std::mutex lock;
  static std::vector<std::pair<RgbPalette, std::unique_ptr<RemapPalette>>> made;
  std::lock_guard<std::mutex> hold(lock);
  for (const auto& [colors, remap] : made)
    if (colors == rgb) return *remap;
  // Never dropped while the process lives: a stripe may be mapping with one.
  made.emplace_back(rgb, std::make_unique<RemapPalette>(MakeRemapPalette(rgb)));
  return *made.back().second;
}

}  // namespace

bool ReduceQualityColors(HostPicture& picture, int limit, float dither, bool holes, const uint8_t holeColor[3],
                         const RgbPalette* palette, bool ownRemap, std::string& error, uint64_t order) {
  if (limit < 2) limit = 2;
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  const size_t stripes = StripeCount(w, h);
  const size_t rows = (h + stripes - 1) / stripes;
  if (ownRemap) {
    // Holes keep their colour, so the palette's entry for them is left out.
    RemapPalette made;
    const RemapPalette* remap = nullptr;
    if (palette) {
      remap = &SharedRemapPalette(RgbPalette(palette->begin(), palette->begin() + std::min(palette->size(), size_t(limit) * 3)));
    } else {
      std::vector<liq_color> colors;
      if (!FramePalette(picture, limit, holes, holeColor, nullptr, colors, error)) return false;
      RgbPalette opaque;
      for (const liq_color& c : colors)
        if (c.a >= 128) opaque.insert(opaque.end(), {c.r, c.g, c.b});
      made = MakeRemapPalette(opaque);
      remap = &made;
    }
    if (remap->colors.empty()) return true;  // nothing but holes
    RunOnWorkers(stripes, [&](size_t s) {
      const size_t first = s * rows, end = std::min(h, first + rows);
      RemapStripe(picture, first, end, *remap, dither, holes, holeColor);
    }, order);
    return true;
  }
  std::vector<liq_color> colors;
  if (!FramePalette(picture, limit, holes, holeColor, palette, colors, error)) return false;
  Mappers own;
  if (palette == nullptr) {
    own.colors = colors;
    own.dither = dither;
  }
  Mappers& mappers = palette == nullptr ? own : SharedMappers(colors, dither);
  std::vector<std::string> errors(stripes);
  std::vector<char> ok(stripes, 0);
  RunOnWorkers(stripes, [&](size_t s) {
    const size_t first = s * rows, end = std::min(h, first + rows);
    ok[s] = first >= end || MapStripe(picture, first, end, mappers, holes, holeColor, errors[s]);
  }, order, WorkersOnOneFrame(stripes));
  for (size_t s = 0; s < stripes; ++s)
    if (!ok[s]) {
      error = errors[s];
      return false;
    }
  return true;
}
