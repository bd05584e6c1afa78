#include "host/prep/FramePass.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "host/prep/Optimize.h"
#include "host/prep/SameImages.h"
#include "host/prep/Workers.h"
#include "host/readers/TransparentColor.h"

namespace {

// How much worse (mean square error, 0..255 per channel) the shared palette
// may be than a frame's own: chart and terminal sets differ by 0.001 to 0.005
// where the shared palette is the better picture; a pan is 0.1 worse.
constexpr double kSharedPaletteSlack = 0.02;

using ColorCounts = std::unordered_map<uint32_t, uint64_t>;

bool SamePicture(const HostPicture& a, const HostPicture& b) {
  return a.width == b.width && a.height == b.height && a.hasHoles == b.hasHoles &&
         std::equal(a.transparentColor, a.transparentColor + 3, b.transparentColor) && a.pixels == b.pixels;
}

// Row y (from the top) of a picture, blue, green, red.
const uint8_t* Row(const HostPicture& picture, int32_t y) {
  return picture.pixels.data() + size_t(picture.height - 1 - y) * size_t(picture.width) * 3;
}

// Where `frame` differs from `before`: the whole frame unless both are
// pictures of one size and kind.
ScreenRect ChangedPart(const HostPicture& before, const HostPicture& frame) {
  const ScreenRect whole{0, 0, frame.width, frame.height};
  if (before.width != frame.width || before.height != frame.height || before.hasHoles != frame.hasHoles ||
      !std::equal(before.transparentColor, before.transparentColor + 3, frame.transparentColor))
    return whole;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  const size_t rowBytes = size_t(frame.width) * 3;
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t *a = Row(before, y), *b = Row(frame, y);
    if (std::equal(a, a + rowBytes, b)) continue;
    int32_t first = 0, last = frame.width - 1;
    while (std::equal(a + 3 * first, a + 3 * first + 3, b + 3 * first)) ++first;
    while (std::equal(a + 3 * last, a + 3 * last + 3, b + 3 * last)) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return ScreenRect{};
  return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

constexpr uint32_t kHole = 0xFF000000u;

// Pixel i of a picture (top row first) as 0xRRGGBB, or kHole.
uint32_t ColorAt(const HostPicture& picture, bool holes, int32_t x, int32_t y) {
  const uint8_t* p = Row(picture, y) + 3 * size_t(x);
  const uint8_t* hole = picture.transparentColor;
  if (holes && p[2] == hole[0] && p[1] == hole[1] && p[0] == hole[2]) return kHole;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The colours as long as a viewer shows them: a pixel's colour counts one
// for every frame it stays on the screen, as the screen's share of the
// picture is what the palette serves. Frames of another size than frame 1
// count their own pixels once.
struct ShownColors {
  ColorCounts counts;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> screen;  // 0xRRGGBB or kHole, top row first
  std::vector<uint32_t> since;   // the frame each screen pixel took its colour in
  ColorSet seen;                 // every colour met, to stop as soon as there are too many
  size_t distinct = 0;
  bool tooMany = false;
};

// Notes a colour met; false once there are too many.
bool Meet(ShownColors& shown, uint32_t color) {
  if (color == kHole) return true;
  uint64_t& word = shown.seen.bits[color >> 6];
  const uint64_t bit = uint64_t(1) << (color & 63);
  if (!(word & bit)) word |= bit, ++shown.distinct;
  return shown.distinct <= kMostCountedColors;
}

void Count(ShownColors& shown, uint32_t color, uint64_t frames) {
  if (color != kHole && frames > 0) shown.counts[color] += frames;
}

void StartShown(ShownColors& shown, const HostPicture& first, bool holes) {
  // Frame 1's colours are met first: the screen is made only when they are not too many.
  for (int32_t y = 0; y < first.height && !shown.tooMany; ++y)
    for (int32_t x = 0; x < first.width; ++x) shown.tooMany = shown.tooMany || !Meet(shown, ColorAt(first, holes, x, y));
  if (shown.tooMany) return;
  shown.width = first.width, shown.height = first.height;
  shown.screen.resize(size_t(first.width) * size_t(first.height));
  shown.since.assign(shown.screen.size(), 0);
  for (int32_t y = 0; y < first.height; ++y)
    for (int32_t x = 0; x < first.width; ++x)
      shown.screen[size_t(y) * size_t(first.width) + size_t(x)] = ColorAt(first, holes, x, y);
}

// Frame `k` changes `part` of the screen.
void ShowFrame(ShownColors& shown, const HostPicture& frame, bool holes, const ScreenRect& part, size_t k) {
  if (frame.width != shown.width || frame.height != shown.height) {
    for (int32_t y = 0; y < frame.height; ++y)
      for (int32_t x = 0; x < frame.width; ++x) {
        const uint32_t color = ColorAt(frame, holes, x, y);
        Count(shown, color, 1);
        shown.tooMany = shown.tooMany || !Meet(shown, color);
      }
  } else {
    for (int32_t y = part.y; y < part.y + part.height; ++y)
      for (int32_t x = part.x; x < part.x + part.width; ++x) {
        const size_t i = size_t(y) * size_t(shown.width) + size_t(x);
        const uint32_t color = ColorAt(frame, holes, x, y);
        if (color == shown.screen[i]) continue;
        Count(shown, shown.screen[i], k - shown.since[i]);
        shown.screen[i] = color, shown.since[i] = uint32_t(k);
        shown.tooMany = shown.tooMany || !Meet(shown, color);
      }
  }
}

void EndShown(ShownColors& shown, size_t frames) {
  for (size_t i = 0; i < shown.screen.size(); ++i) Count(shown, shown.screen[i], frames - shown.since[i]);
}

// The colours of a whole picture, once each pixel.
ColorCounts ColorsOf(const HostPicture& picture, bool holes) {
  ColorCounts counts;
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t color = ColorAt(picture, holes, x, y);
      if (color != kHole) ++counts[color];
    }
  return counts;
}

std::vector<ColorCount> ListOf(const ColorCounts& counts) {
  uint64_t most = 1;
  for (const auto& entry : counts) most = std::max(most, entry.second);
  // libimagequant counts in 32 bits.
  const uint64_t scale = most / UINT32_MAX + 1;
  std::vector<ColorCount> list;
  list.reserve(counts.size());
  for (const auto& [rgb, count] : counts) list.push_back(ColorCount{rgb, uint32_t(std::max<uint64_t>(1, count / scale))});
  // In colour order: the palette never depends on the hash table's.
  std::sort(list.begin(), list.end(), [](const ColorCount& a, const ColorCount& b) { return a.rgb < b.rgb; });
  return list;
}

// Whether two files hold the same bytes (false when either cannot be read:
// the cells, which read them, say why).
bool SameBytes(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
      sa.st_size != sb.st_size)
    return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (fa && fb) {
    fa.read(ba.data(), std::streamsize(ba.size()));
    fb.read(bb.data(), std::streamsize(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  return fa.eof() && fb.eof();
}

}  // namespace

bool RunFramePass(const std::vector<std::string>& images, const FramePrep& prep, const FrameStore& store,
                  size_t depth, uint64_t largestPixels, SharedPaletteBuilder* shared, const PassProgress& progress,
                  FramePass& pass, std::string& error) {
  const size_t keepable = size_t(std::max<uint64_t>(1, kMostKeptBytes / (largestPixels * 3 + 1)));
  // The images are read on the workers and kept there as they come: those
  // that run at once beside frame 1 while it is read, the rest once its
  // colours are not too many (else the cells read them, after their palette).
  FramePrep keeping = prep;  // outlives the pipeline, which refers to it
  keeping.keepTo = &store;
  keeping.keepOffset = 0;
  keeping.keepBelow = keepable;
  FramePipeline pipeline;
  StartFramePipeline(pipeline, images, keeping, depth, false, true);
  pass.repeats.assign(images.size(), 0);
  ShownColors shown;
  uint64_t busiestPixels = 0;
  HostPicture before;
  bool beforeHoles = false, addingPictures = false;
  for (size_t i = 0; i < images.size(); ++i) {
    PreparedFrame frame = TakePreparedFrame(pipeline);
    if (!frame.ok) {
      error = frame.error;
      return false;
    }
    const ScreenRect part = i == 0 ? ScreenRect{0, 0, frame.picture.width, frame.picture.height}
                                   : ChangedPart(before, frame.picture);
    pass.repeats[i] = i > 0 && SamePicture(before, frame.picture);
    if (!pass.repeats[i] && !shown.tooMany && part.width > 0) {
      if (i == 0)
        StartShown(shown, frame.picture, frame.holes);
      else
        ShowFrame(shown, frame.picture, frame.holes, part, i);
      const uint64_t pixels = uint64_t(part.width) * uint64_t(part.height);
      if (!shown.tooMany && pixels > busiestPixels) {
        busiestPixels = pixels;
        pass.busiest = frame.picture;
        pass.busiestHoles = frame.holes;
        CutPicture(pass.busiest, part);
      }
    }
    // --shared-palette over too many colours to count: libimagequant's
    // histogram of the pictures themselves, from the frame that made them
    // too many (the one before it stands for the frames before).
    const bool tooManyNow = shown.tooMany && !addingPictures;
    addingPictures = shared != nullptr && shown.tooMany;
    if (addingPictures && tooManyNow && i > 0 &&
        !AddToSharedPalette(*shared, before, beforeHoles, before.transparentColor, error))
      return false;
    if (addingPictures &&
        !AddToSharedPalette(*shared, frame.picture, frame.holes, frame.picture.transparentColor, error))
      return false;
    pass.read = i + 1;
    pass.kept = std::min(pass.read, keepable);
    if (progress) progress(i + 1, images.size());
    if (shown.tooMany && shared == nullptr) {
      // The pass ends here, but the images already being read are kept for
      // the cells all the same (a frame that failed is read again by them,
      // which tell why).
      pass.kept = std::min(keepable, pass.read + FinishStartedFrames(pipeline));
      break;
    }
    if (i == 0) StartEveryFrame(pipeline);
    before = std::move(frame.picture);
    beforeHoles = frame.holes;
  }
  if (!shown.tooMany) EndShown(shown, images.size());
  pass.repeats.resize(pass.read);
  pass.tooManyColors = shown.tooMany;
  if (pass.tooManyColors)
    pass.busiest = HostPicture{};
  else
    pass.counts = ListOf(shown.counts);
  return true;
}

bool ChoosePalette(const FramePass& pass, bool forced, SharedPaletteBuilder* shared, FramePrep& prep,
                   std::string& error) {
  const int limit = ExactColorLimit(prep.colorLimit, true);
  prep.quality.sharedPalette = false;
  if (!pass.tooManyColors && pass.counts.size() <= size_t(limit)) return true;  // exact everywhere
  RgbPalette palette;
  if (forced && pass.tooManyColors) {
    if (!FinishSharedPalette(*shared, limit, palette, error)) return false;
  } else if (forced) {
    double sharedError = 0;
    if (!PaletteOfCounts(pass.counts, limit, palette, sharedError, error)) return false;
  } else {
    if (pass.tooManyColors) return true;
    double sharedError = 0, frameError = 0;
    if (!PaletteOfCounts(pass.counts, limit, palette, sharedError, error)) return false;
    const ColorCounts busiest = ColorsOf(pass.busiest, pass.busiestHoles);
    RgbPalette own;
    if (!PaletteOfCounts(ListOf(busiest), limit, own, frameError, error)) return false;
    // A frame's own palette is only as good as the shared one where the
    // frames' colours differ, and it costs every cell a table; the shared one
    // is taken unless it is worse than the busiest frame's own (measured on
    // libimagequant's mean square error).
    if (sharedError > frameError + kSharedPaletteSlack) return true;
  }
  prep.quality.enabled = true;
  prep.quality.sharedPalette = true;
  prep.sharedPalette = std::move(palette);
  prep.everyCellOnPalette = true;
  return true;
}

bool FindLaterRepeats(const std::vector<std::string>& images, size_t from, const FramePrep& prep, size_t depth,
                      std::vector<uint8_t>& repeats, std::string& error) {
  repeats.resize(images.size(), 0);
  if (from + 1 >= images.size()) return true;
  if (!prep.transparentColorNamed && OpaquePngRows(images[0], prep.read.maxPixels)) {
    std::vector<std::string> errors(images.size());
    // A pair read whole holds two pictures.
    RunOnWorkers(images.size() - from - 1, [&](size_t pair) {
      const size_t i = from + pair + 1;
      const Sameness rows = CompareImageRows(images[i - 1], images[i], prep.read.maxPixels);
      if (rows != Sameness::kUnknown) {
        repeats[i] = rows == Sameness::kSame;
        return;
      }
      HostPicture a, b;
      if (!ReadImageFile(images[i - 1], prep.read, a, errors[i]) || !ReadImageFile(images[i], prep.read, b, errors[i]))
        return;
      repeats[i] = SamePicture(a, b);
    }, 0, std::max<size_t>(1, depth / 2));
    for (const std::string& e : errors)
      if (!e.empty()) {
        error = e;
        return false;
      }
    return true;
  }
  // Other images are not decoded again: two files of the same bytes are one
  // picture. A repeat in other bytes is then a frame that changes nothing,
  // which the cells make one pixel that shows what is there.
  RunOnWorkers(images.size() - from - 1, [&](size_t pair) {
    const size_t i = from + pair + 1;
    repeats[i] = SameBytes(images[i - 1], images[i]);
  }, 0, std::max<size_t>(1, depth / 2));
  return true;
}
