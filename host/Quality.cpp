// libimagequant on the host's pictures (blue, green, red, bottom row first).
#include "host/Quality.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <unordered_set>

#include "host/FieldScript.h"

int ColorLimitOfField(const std::optional<std::string>& text) {
  long long value = 0;
  if (!text || !LeadingNumber(*text, value) || value < 4 || value > 256) return 256;
  return int(value);
}

int ExactColorLimit(int maxColors, bool transparentPixels) { return maxColors - (transparentPixels ? 3 : 2); }

namespace {

bool IsHole(const uint8_t* bgr, bool holes, const uint8_t holeColor[3]) {
  return holes && bgr[2] == holeColor[0] && bgr[1] == holeColor[1] && bgr[0] == holeColor[2];
}

// The picture as libimagequant takes it: red, green, blue, alpha, top row first;
// holes have alpha 0.
std::vector<liq_color> RgbaOf(const HostPicture& picture, bool holes, const uint8_t holeColor[3]) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  std::vector<liq_color> rgba(w * h);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = picture.pixels.data() + (h - 1 - y) * w * 3;
    liq_color* out = rgba.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* p = row + 3 * x;
      if (IsHole(p, holes, holeColor))
        out[x] = liq_color{0, 0, 0, 0};
      else
        out[x] = liq_color{p[2], p[1], p[0], 255};
    }
  }
  return rgba;
}

// Pixel (x, y) of the picture, counted from its top row, as libimagequant takes it.
liq_color RgbaAt(const HostPicture& picture, size_t x, size_t y, bool holes, const uint8_t holeColor[3]) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  const uint8_t* p = picture.pixels.data() + ((h - 1 - y) * w + x) * 3;
  if (IsHole(p, holes, holeColor)) return liq_color{0, 0, 0, 0};
  return liq_color{p[2], p[1], p[0], 255};
}

// libimagequant reads the frame row by row from the picture itself, so no
// second copy of the frame is held while it works.
struct RowSource {
  const HostPicture* picture = nullptr;
  bool holes = false;
  const uint8_t* holeColor = nullptr;
};

void ReadRow(liq_color out[], int row, int width, void* user) {
  const RowSource& source = *static_cast<const RowSource*>(user);
  for (int x = 0; x < width; ++x)
    out[x] = RgbaAt(*source.picture, size_t(x), size_t(row), source.holes, source.holeColor);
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

// Frames are reduced side by side on the host's own threads: libimagequant's
// OpenMP team (when it was built with one) would mostly compete with them, and
// spins on a busy machine, so it is held to one thread but for the mapping of
// large frames (below). The OpenMP runtime is the one libimagequant brought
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
constexpr size_t kMappingTeamPixels = size_t(1) << 18;
constexpr int kMappingTeam = 4;

std::string LiqError(const char* what, liq_error code) {
  return std::string("libimagequant could not ") + what + " (error " + std::to_string(int(code)) + ")";
}

}  // namespace

bool FitsColorLimit(const HostPicture& picture, int limit, bool holes, const uint8_t holeColor[3]) {
  std::unordered_set<uint32_t> seen;
  seen.reserve(size_t(limit) * 2 + 2);
  uint32_t last = 0xffffffffu;
  const size_t count = size_t(picture.width) * size_t(picture.height);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = picture.pixels.data() + 3 * i;
    if (IsHole(p, holes, holeColor)) continue;
    uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    if (c == last) continue;
    last = c;
    if (seen.insert(c).second && seen.size() > size_t(limit)) return false;
  }
  return true;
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
  std::vector<liq_color> rgba = RgbaOf(picture, holes, holeColor);
  liq_image* image = liq_image_create_rgba(builder.attr, rgba.data(), picture.width, picture.height, 0);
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

bool FinishSharedPalette(SharedPaletteBuilder& builder, int limit, std::vector<uint8_t>& rgb, std::string& error) {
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

bool ReduceQualityColors(HostPicture& picture, int limit, float dither, bool holes, const uint8_t holeColor[3],
                         const std::vector<uint8_t>* palette, std::string& error) {
  if (limit < 2) limit = 2;
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  // The palette of a large frame comes from every other pixel of every other
  // row (every third of every third on a very large one): as good for the
  // colours, in a fraction of the time. The whole frame is then mapped to it.
  const size_t step = w * h >= kSampledPixels * 16 ? 3 : w * h >= kSampledPixels ? 2 : 1;
  const bool sampled = palette == nullptr && step > 1 && w >= step && h >= step;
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
  // libimagequant gives the holes a palette entry of their own.
  const int entries = limit + (anyHole ? 1 : 0);
  Liq liq;
  liq.attr = MakeAttr(entries);
  if (liq.attr == nullptr) {
    error = "libimagequant could not start";
    return false;
  }
  RowSource rows{&picture, holes, holeColor};
  liq.image = liq_image_create_custom(liq.attr, ReadRow, &rows, picture.width, picture.height, 0);
  liq_image* sampleImage =
      sampled ? liq_image_create_rgba(liq.attr, sample.data(), int(w / step), int(h / step), 0) : nullptr;
  if (liq.image == nullptr || (sampled && sampleImage == nullptr)) {
    if (sampleImage) liq_image_destroy(sampleImage);
    error = "libimagequant could not take the picture";
    return false;
  }
  if (palette) {
    // The shared colours as fixed colours: the frame's own palette is exactly them.
    for (size_t i = 0; i + 2 < palette->size() && int(i / 3) < limit; i += 3)
      liq_image_add_fixed_color(liq.image, liq_color{(*palette)[i], (*palette)[i + 1], (*palette)[i + 2], 255});
    if (anyHole) liq_image_add_fixed_color(liq.image, liq_color{0, 0, 0, 0});
  }
  liq_error code = liq_image_quantize(sampled ? sampleImage : liq.image, liq.attr, &liq.result);
  if (sampleImage) liq_image_destroy(sampleImage);
  if (code != LIQ_OK) {
    error = LiqError("reduce the colours", code);
    return false;
  }
  liq_set_dithering_level(liq.result, std::clamp(dither, 0.0f, 1.0f));
  std::vector<uint8_t> indices(w * h);
  // The mapping of a large frame runs on an OpenMP team of its own (a fifth
  // faster on 640x480, a sixth on 1920x1080; on smaller frames the team costs
  // more than it saves). The team's size is fixed, so the frame comes out the
  // same whatever the machine and however many frames are reduced at once.
  const SetOpenMpThreads set = w * h >= kMappingTeamPixels ? OpenMpThreadSetter() : nullptr;
  if (set) set(kMappingTeam);
  code = liq_write_remapped_image(liq.result, liq.image, indices.data(), indices.size());
  if (set) set(1);
  if (code != LIQ_OK) {
    error = LiqError("map the picture to its palette", code);
    return false;
  }
  const liq_palette* colors = liq_get_palette(liq.result);
  for (size_t y = 0; y < h; ++y) {
    uint8_t* row = picture.pixels.data() + (h - 1 - y) * w * 3;
    const uint8_t* in = indices.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      uint8_t* p = row + 3 * x;
      if (IsHole(p, holes, holeColor)) continue;  // a hole stays a hole
      const liq_color& c = colors->entries[in[x]];
      if (c.a < 128) continue;  // cannot happen for an opaque pixel; leave it untouched
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      // A colour the plug-in would take for transparent moves by one step of blue.
      if (p[2] == holeColor[0] && p[1] == holeColor[1] && p[0] == holeColor[2]) p[0] = uint8_t(p[0] ^ 1);
    }
  }
  return true;
}
