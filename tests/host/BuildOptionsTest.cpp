// agif build's own work on the images (quality colours, --optimize, --fps,
// resizing, folders) and the command line's notes, through the real binary;
// every GIF decoded by giflib and composited as a viewer shows it.
#include <algorithm>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>

#include "host/cli/CommandLine.h"
#include "host/prep/Quality.h"
#include "host/readers/FrameList.h"
#include "host/readers/ImageFile.h"
#include "host/readers/TransparentColor.h"
#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"
#include "tests/support/GifDecode.h"

namespace {

// RGB or RGBA samples of one frame, top row first.
struct Picture {
  int width = 0, height = 0, channels = 3;
  std::vector<uint8_t> samples;
};

// A photograph-like frame: smooth gradients with grain, far more than 256 colours.
Picture PhotoFrame(int width, int height, int shift) {
  Picture p{width, height, 3, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int grain = ((x * 7919 + y * 104729 + shift * 31) % 13) - 6;
      p.samples.push_back(uint8_t(std::clamp(x * 255 / width + grain, 0, 255)));
      p.samples.push_back(uint8_t(std::clamp(y * 255 / height + shift * 3 + grain, 0, 255)));
      p.samples.push_back(uint8_t(std::clamp(128 + int(100 * std::sin((x + shift) * 0.2)) + grain, 0, 255)));
    }
  return p;
}

// A terminal: dark screen, `lines` lines of "text" in three colours, a cursor after them.
Picture TerminalFrame(int lines) {
  const int w = 64, h = 40;
  Picture p{w, h, 3, std::vector<uint8_t>(size_t(w * h * 3), 20)};
  const uint8_t ink[3][3] = {{200, 200, 200}, {80, 220, 80}, {240, 200, 60}};
  for (int line = 0; line < lines; ++line)
    for (int x = 2; x < 2 + (line * 13) % 50 + 8; ++x)
      for (int y = 2 + line * 6; y < 6 + line * 6 && y < h; ++y)
        if ((x + y) % 3 != 0)
          for (int c = 0; c < 3; ++c) p.samples[size_t((y * w + x) * 3 + c)] = ink[line % 3][c];
  int cy = 2 + lines * 6;
  if (cy + 4 < h)
    for (int x = 2; x < 5; ++x)
      for (int y = cy; y < cy + 4; ++y)
        for (int c = 0; c < 3; ++c) p.samples[size_t((y * w + x) * 3 + c)] = 255;
  return p;
}

// A sprite with holes: a ring of colour on alpha 0, moving right; one opaque
// magenta pixel that must stay a colour.
Picture SpriteFrame(int step) {
  const int w = 24, h = 16;
  Picture p{w, h, 4, std::vector<uint8_t>(size_t(w * h * 4), 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int dx = x - 6 - step * 3, dy = y - 8;
      int r2 = dx * dx + dy * dy;
      if (r2 < 9 || r2 > 30) continue;
      uint8_t* q = p.samples.data() + size_t((y * w + x) * 4);
      q[0] = uint8_t(40 + x * 8);
      q[1] = uint8_t(200 - y * 6);
      q[2] = 90;
      q[3] = 255;
    }
  uint8_t* m = p.samples.data() + size_t((1 * w + 1) * 4);
  m[0] = 255, m[1] = 0, m[2] = 255, m[3] = 255;
  return p;
}

// A many-colour background with a red square of `side` pixels, its left edge at `x`.
Picture SquareOverPhoto(int x, int side) {
  Picture p = PhotoFrame(64, 48, 0);
  for (int y = 20; y < 20 + side; ++y)
    for (int dx = x; dx < x + side; ++dx) {
      uint8_t* q = p.samples.data() + size_t((y * p.width + dx) * 3);
      q[0] = 255, q[1] = q[2] = 0;
    }
  return p;
}

// The part of `p` at (x, y), `width` x `height`.
Picture Crop(const Picture& p, int x, int y, int width, int height) {
  Picture part{width, height, p.channels, {}};
  for (int row = y; row < y + height; ++row) {
    const auto from = p.samples.begin() + (row * p.width + x) * p.channels;
    part.samples.insert(part.samples.end(), from, from + width * p.channels);
  }
  return part;
}

// True when every frame has no more opaque colours than the plug-in keeps
// exactly at 256 (so no frame is reduced, whole or as a cell).
bool ColoursFit(const std::vector<Picture>& frames) {
  for (const Picture& p : frames) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + size_t(p.channels) <= p.samples.size(); i += size_t(p.channels))
      if (p.channels == 3 || p.samples[i + 3] >= 128)
        seen.insert(uint32_t(p.samples[i]) << 16 | uint32_t(p.samples[i + 1]) << 8 | p.samples[i + 2]);
    if (seen.size() > size_t(ExactColorLimit(256, true))) return false;
  }
  return true;
}

void WritePicture(const std::string& path, const Picture& p) {
  PngLayout spec{p.width, p.height, p.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8, false, p.samples,
               {}, {}};
  WriteFile(path, EncodePng(spec));
}

// Each frame's delay, in hundredths.
std::vector<int> Delays(const DecodedGif& gif) {
  std::vector<int> delays;
  for (const DecodedFrame& frame : gif.frames) delays.push_back(frame.delay);
  return delays;
}

// The shown picture as RGB on black (what nothing covers is black).
std::vector<uint8_t> OnBlack(const std::vector<uint32_t>& shown) {
  std::vector<uint8_t> rgb;
  for (uint32_t p : shown) {
    if (p == kNoPixel) p = 0;
    rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  }
  return rgb;
}

std::vector<uint8_t> RgbOf(const Picture& p) {
  if (p.channels == 3) return p.samples;
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i + 3 < p.samples.size(); i += 4)
    for (int c = 0; c < 3; ++c) rgb.push_back(p.samples[i + 3] >= 128 ? p.samples[i + size_t(c)] : 0);
  return rgb;
}

// The picture as a viewer of the image itself shows it: 0xRRGGBB, kNoPixel
// where it is transparent (alpha below 128).
std::vector<uint32_t> ShownOf(const Picture& p) {
  std::vector<uint32_t> shown;
  for (size_t i = 0; i + size_t(p.channels) - 1 < p.samples.size(); i += size_t(p.channels)) {
    const uint8_t* q = p.samples.data() + i;
    shown.push_back(p.channels == 4 && q[3] < 128 ? kNoPixel : uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2]);
  }
  return shown;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

size_t DistinctColours(const std::vector<uint32_t>& shown) {
  std::set<uint32_t> seen(shown.begin(), shown.end());
  seen.erase(kNoPixel);
  return seen.size();
}

// The composed frames with each one repeated for its delay in `unit`
// hundredths, so GIFs whose frames were merged compare frame for frame.
std::vector<std::vector<uint32_t>> Timeline(const DecodedGif& gif, int unit) {
  std::vector<std::vector<uint32_t>> timeline;
  for (size_t i = 0; i < gif.composed.size(); ++i)
    for (int t = 0; t < gif.frames[i].delay / unit; ++t) timeline.push_back(gif.composed[i]);
  return timeline;
}

struct BuildTest : ::testing::Test {
  ScratchDir dir;
  std::vector<std::string> Write(const std::string& stem, const std::vector<Picture>& frames) {
    std::vector<std::string> names;
    for (size_t i = 0; i < frames.size(); ++i) {
      names.push_back(stem + std::to_string(i + 1) + ".png");
      WritePicture(dir / names.back(), frames[i]);
    }
    return names;
  }
  AgifRun Build(const std::string& out, std::vector<std::string> options, const std::vector<std::string>& images,
                const std::vector<std::string>& env = {}) {
    // Without -q, which silences the notes too (no bar is drawn on a file).
    std::vector<std::string> args = {"build", "-o", out};
    // The host's work on whole frames is that of --plain; --optimize is the maker's.
    if (std::find(options.begin(), options.end(), "--optimize") == options.end()) args.push_back("--plain");
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), images.begin(), images.end());
    return RunAgif(dir.path, args, env);
  }
  DecodedGif Decode(const std::string& name) { return DecodeGifFile(dir / name); }
};

TEST_F(BuildTest, QualityColoursAreKeptExactlyAndBeatThePluginsOwn) {
  std::vector<Picture> photos = {PhotoFrame(48, 32, 0), PhotoFrame(48, 32, 1), PhotoFrame(48, 32, 2)};
  std::vector<std::string> images = Write("p", photos);
  ASSERT_EQ(Build("plain.gif", {}, images).status, 0);
  const struct {
    std::vector<std::string> options;
    int maxColors;
  } cases[] = {
      {{"--quality"}, 256},
      {{"--dither=0"}, 256},
      {{"--quality", "--max-colors", "16"}, 16},
      {{"--shared-palette", "--max-colors", "32"}, 32},
  };
  DecodedGif plain = Decode("plain.gif");
  ASSERT_TRUE(plain.ok) << plain.error;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + std::to_string(c.maxColors));
    AgifRun run = Build("q.gif", c.options, images);
    ASSERT_EQ(run.status, 0) << run.err;
    DecodedGif gif = Decode("q.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 3u);
    const std::vector<std::vector<uint32_t>>& shown = gif.composed;
    const std::vector<std::vector<uint32_t>>& plainShown = plain.composed;
    for (size_t i = 0; i < 3; ++i) {
      // Colours the plug-in keeps exactly: three fewer than the limit (one left for transparent pixels).
      EXPECT_LE(DistinctColours(shown[i]), size_t(c.maxColors - 3)) << "frame " << i + 1;
      if (c.maxColors == 256) {
        EXPECT_GT(Psnr(OnBlack(shown[i]), RgbOf(photos[i])), Psnr(OnBlack(plainShown[i]), RgbOf(photos[i])) + 2);
      }
    }
    // The decoded frame is the host's reduction, unchanged by the plug-in.
    if (c.options[0] == "--quality") {
      HostPicture picture;
      std::string error;
      ImageReadOptions read;
      read.onlyAlphaIsTransparent = true;
      ASSERT_TRUE(ReadImageFile(dir / images[0], read, picture, error)) << error;
      ASSERT_TRUE(ReduceQualityColors(picture, ExactColorLimit(c.maxColors, true), 1.0f, false,
                                      picture.transparentColor, nullptr, false, error));
      std::vector<uint8_t> expected;
      for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x) {
          const uint8_t* p = picture.pixels.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
          expected.insert(expected.end(), {p[2], p[1], p[0]});
        }
      EXPECT_EQ(OnBlack(shown[0]), expected);
    }
  }
}

// Small frames are mapped to their palette whole, 256 x 512 ones in four
// stripes side by side: the stripes share the frame's one palette, and the
// bytes do not depend on how many workers map them.
// With one palette for all frames (or only the changes stored), what stays
// still shows the same in every frame where nothing near it changes: the
// rows well above a square that moves.
TEST_F(BuildTest, StillPartsStayStillWithASharedPalette) {
  std::vector<Picture> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(SquareOverPhoto(4 + 12 * i, 8));
  std::vector<std::string> images = Write("m", frames);
  for (const char* option : {"--shared-palette", "--optimize"}) {
    SCOPED_TRACE(option);
    ASSERT_EQ(Build("still.gif", {option}, images).status, 0);
    DecodedGif gif = Decode("still.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.composed.size(), frames.size());
    for (size_t i = 1; i < gif.composed.size(); ++i)
      EXPECT_TRUE(std::equal(gif.composed[i].begin(), gif.composed[i].begin() + 12 * 64, gif.composed[0].begin()))
          << "frame " << i + 1;
  }
}

TEST_F(BuildTest, TheNumberOfThreadsChangesNoByte) {
  const struct {
    const char* name;
    int width, height;
  } sizes[] = {{"small", 40, 24}, {"striped", 256, 512}};
  for (const auto& size : sizes) {
    std::vector<Picture> photos;
    for (int i = 0; i < 4; ++i) photos.push_back(PhotoFrame(size.width, size.height, i * 5));
    std::vector<std::string> images = Write(size.name, photos);
    ASSERT_EQ(Build("plain.gif", {}, images).status, 0);
    DecodedGif plain = Decode("plain.gif");
    ASSERT_TRUE(plain.ok) << plain.error;
    const struct {
      std::vector<std::string> options;
      int maxColors;
      bool nearer;  // nearer the input frames than the plug-in's own colours, by 2 dB
    } cases[] = {
        {{"--quality"}, 256, true},
        {{"--quality", "--max-colors", "16"}, 16, false},
        {{"--shared-palette"}, 256, false},
        {{"--optimize", "--scale", "0.75"}, 256, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(size.name) + " " + c.options[0] + " " + std::to_string(c.maxColors));
      ASSERT_EQ(Build("one.gif", c.options, images, {"AGIF_THREADS=1"}).status, 0);
      for (const char* threads : {"AGIF_THREADS=5", "AGIF_THREADS=12"}) {
        AgifRun run = Build("many.gif", c.options, images, {threads});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadWholeFile(dir / "one.gif"), ReadWholeFile(dir / "many.gif")) << threads;
      }
      DecodedGif gif = Decode("many.gif");
      ASSERT_TRUE(gif.ok) << gif.error;
      ASSERT_EQ(gif.composed.size(), photos.size());
      for (size_t i = 0; i < photos.size(); ++i) {
        // Every stripe of a frame has the frame's colours: together no more
        // than the plug-in keeps exactly (--optimize's later frames show
        // cells over the frames before).
        if (i == 0 || c.options[0] != "--optimize") {
          EXPECT_LE(DistinctColours(gif.composed[i]), size_t(c.maxColors - 3)) << "frame " << i + 1;
        }
        if (c.nearer) {
          EXPECT_GT(Psnr(OnBlack(gif.composed[i]), RgbOf(photos[i])),
                    Psnr(OnBlack(plain.composed[i]), RgbOf(photos[i])) + 2)
              << "frame " << i + 1;
        }
      }
    }
  }
}

// --optimize shows, frame for frame, what the full frames show, in a smaller
// file: exactly where the frames' colours fit; where they are reduced (a cell
// is reduced on its own, so its colours cannot be those of the full frame) as
// near the source frames as the full frames are.
TEST_F(BuildTest, OptimizedFramesShowWhatTheFullFramesShow) {
  const struct {
    const char* name;
    std::vector<Picture> frames;
    std::vector<std::string> options;
    bool smaller;
  } cases[] = {
      {"terminal", {TerminalFrame(0), TerminalFrame(1), TerminalFrame(2), TerminalFrame(2), TerminalFrame(3),
                    TerminalFrame(5)}, {}, true},
      {"sprite with holes", {SpriteFrame(0), SpriteFrame(1), SpriteFrame(2), SpriteFrame(1)}, {}, false},
      {"photo", {PhotoFrame(32, 24, 0), PhotoFrame(32, 24, 0), PhotoFrame(32, 24, 4)}, {"--quality"}, false},
      {"placed lower right", {PhotoFrame(16, 8, 0), TerminalFrame(2)}, {"--x", "5", "--y", "3", "--quality"}, false},
      // The second frame is what frame 1 shows there already: a cell of one
      // pixel at (0, 0), which it does not cover.
      {"placed inside, changing nothing",
       {TerminalFrame(2), Crop(TerminalFrame(2), 5, 3, 16, 8), Crop(TerminalFrame(0), 5, 3, 16, 8)},
       {"--x", "5", "--y", "3"}, false},
      {"square over a photo", {SquareOverPhoto(4, 8), SquareOverPhoto(10, 8), SquareOverPhoto(16, 8),
                               SquareOverPhoto(16, 8), SquareOverPhoto(40, 8)}, {"--quality"}, true},
      {"photo panning", {PhotoFrame(48, 32, 0), PhotoFrame(48, 32, 1), PhotoFrame(48, 32, 2)}, {"--quality"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> images = Write(std::string(c.name).substr(0, 3), c.frames);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--delay", "100"});
    AgifRun full = Build("full.gif", options, images);
    ASSERT_EQ(full.status, 0) << full.err;
    // The same build with every frame stored whole is the oracle too.
    std::vector<std::string> whole = options;
    whole.push_back("--no-auto-crop");
    ASSERT_EQ(Build("whole.gif", whole, images).status, 0);
    options.push_back("--optimize");
    AgifRun optimized = Build("opt.gif", options, images);
    ASSERT_EQ(optimized.status, 0) << optimized.err;
    DecodedGif a = Decode("full.gif"), w = Decode("whole.gif"), b = Decode("opt.gif");
    ASSERT_TRUE(a.ok && b.ok && w.ok) << a.error << b.error;
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    std::vector<std::vector<uint32_t>> expected = Timeline(a, 10), got = Timeline(b, 10);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(Timeline(w, 10) == expected);
    const std::vector<uint32_t> first = ShownOf(c.frames[0]);
    if (std::count(first.begin(), first.end(), kNoPixel) > 0) {
      // A shape on nothing: each frame shows its source, transparency and all,
      // where the plug-ins' own frames leave every earlier ring in view.
      ASSERT_EQ(b.composed.size(), c.frames.size());
      for (size_t i = 0; i < c.frames.size(); ++i) EXPECT_TRUE(b.composed[i] == ShownOf(c.frames[i])) << "frame " << i + 1;
      EXPECT_FALSE(a.composed[2] == ShownOf(c.frames[2]));
    } else if (ColoursFit(c.frames)) {
      for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << "frame " << i + 1;
    } else {
      ASSERT_EQ(got.size(), c.frames.size());
      for (size_t i = 0; i < got.size(); ++i) {
        const std::vector<uint8_t> source = RgbOf(c.frames[i]);
        EXPECT_GE(Psnr(OnBlack(got[i]), source), Psnr(OnBlack(expected[i]), source) - 0.5) << "frame " << i + 1;
      }
    }
    if (c.smaller) {
      EXPECT_LT(ReadWholeFile(dir / "opt.gif").size(), ReadWholeFile(dir / "full.gif").size());
    }
  }
}

// A square moving over a many-colour background: only the rectangle it
// changes is stored, each frame, however the frames are prepared; its red is
// kept exactly, the pixels it uncovers come back as near as frame 1 had them.
TEST_F(BuildTest, AMovingSquareStoresOnlyTheRectangleItChanges) {
  std::vector<Picture> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(SquareOverPhoto(2 + 9 * i, 8));
  ASSERT_FALSE(ColoursFit(frames));
  std::vector<std::string> images = Write("sq", frames);
  const struct {
    std::vector<std::string> options;
    int scale2;  // the picture's size in halves of the source's
    int largestCell;  // pixels of the largest cell after frame 1
  } cases[] = {
      {{"--optimize"}, 2, 17 * 8},
      {{"--optimize", "--dither=0"}, 2, 17 * 8},
      {{"--optimize", "--shared-palette"}, 2, 17 * 8},
      {{"--optimize", "--resize", "32x24"}, 1, 14 * 8},
      {{"--optimize", "--scale", "1.5"}, 3, 30 * 16},
  };
  ASSERT_EQ(Build("full.gif", {"--quality"}, images).status, 0);
  const size_t fullBytes = ReadWholeFile(dir / "full.gif").size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.back());
    AgifRun run = Build("opt.gif", c.options, images);
    ASSERT_EQ(run.status, 0) << run.err;
    DecodedGif gif = Decode("opt.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), frames.size());
    EXPECT_EQ(gif.width, 64 * c.scale2 / 2);
    for (size_t i = 1; i < gif.frames.size(); ++i)
      EXPECT_LE(gif.frames[i].width * gif.frames[i].height, c.largestCell) << "frame " << i + 1;
    if (c.scale2 != 2) continue;
    EXPECT_LT(ReadWholeFile(dir / "opt.gif").size() * 2, fullBytes);
    for (size_t i = 0; i < frames.size(); ++i) {
      const std::vector<uint8_t> shown = OnBlack(gif.composed[i]), source = RgbOf(frames[i]);
      // The square, exactly.
      for (int y = 20; y < 28; ++y)
        for (int x = 2 + 9 * int(i); x < 10 + 9 * int(i); ++x)
          EXPECT_EQ(gif.composed[i][size_t(y * 64 + x)], 0xFF0000u) << "frame " << i + 1 << " at " << x << "," << y;
      EXPECT_GT(Psnr(shown, source), 30) << "frame " << i + 1;
    }
  }
}

TEST_F(BuildTest, FramesThatChangeNothingLengthenTheFrameBefore) {
  std::vector<std::string> images =
      Write("t", {TerminalFrame(0), TerminalFrame(0), TerminalFrame(1), TerminalFrame(1), TerminalFrame(1),
                  TerminalFrame(2)});
  AgifRun run = Build("out.gif", {"--optimize", "--fps", "10"}, images);
  ASSERT_EQ(run.status, 0) << run.err;
  DecodedGif gif = Decode("out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(Delays(gif), (std::vector<int>{20, 30, 10}));
  ASSERT_EQ(gif.frames.size(), 3u);
  // Only what changed is stored, where it is.
  EXPECT_LT(gif.frames[1].width * gif.frames[1].height, 64 * 40 / 4);
  EXPECT_GT(gif.frames[1].top, 0);

  // Repeats longer than a frame can show (655.35 s) take frames in turn.
  AgifRun slow = Build("slow.gif", {"--optimize", "--delay", "300000"}, images);
  ASSERT_EQ(slow.status, 0) << slow.err;
  DecodedGif slowGif = Decode("slow.gif");
  ASSERT_TRUE(slowGif.ok) << slowGif.error;
  EXPECT_EQ(Delays(slowGif), (std::vector<int>{60000, 60000, 30000, 30000}));
  ASSERT_EQ(slowGif.composed.size(), 4u);
  EXPECT_TRUE(slowGif.composed[2] == slowGif.composed[1]);
  EXPECT_EQ(slowGif.frames[2].width * slowGif.frames[2].height, 1);

  // Six images that are one picture make one frame, and a GIF needs two:
  // the picture, then one pixel that changes nothing, the time shared.
  std::vector<std::string> same = Write("s", std::vector<Picture>(6, TerminalFrame(1)));
  AgifRun one = Build("one.gif", {"--optimize", "--delay", "100"}, same);
  EXPECT_EQ(one.status, 0) << one.err;
  DecodedGif oneGif = Decode("one.gif");
  ASSERT_TRUE(oneGif.ok) << oneGif.error;
  EXPECT_EQ(Delays(oneGif), (std::vector<int>{50, 10}));
  ASSERT_EQ(oneGif.composed.size(), 2u);
  EXPECT_TRUE(oneGif.composed[1] == oneGif.composed[0]);
  for (const std::vector<std::string>& conflict :
       {std::vector<std::string>{"--expand"}, {"--dispose", "background"}, {"--size-w", "10"},
        {"--palette", "p", "--transparent-index", "3"}}) {
    std::vector<std::string> options = {"--optimize"};
    options.insert(options.end(), conflict.begin(), conflict.end());
    AgifRun refused = Build("x.gif", options, images);
    EXPECT_EQ(refused.status, 2) << conflict[0];
    EXPECT_NE(refused.err.find("cannot be used with " + conflict[conflict.size() == 4 ? 2 : 0]), std::string::npos)
        << refused.err;
  }
}

// Which images repeat the one before is told from their pixels, whatever
// their files look like; a damaged image is reported even when its first
// rows already differ from the image before it.
TEST_F(BuildTest, RepeatsAreTheSamePixelsInAnyFile) {
  const Picture a = TerminalFrame(1);
  Picture b = a;
  b.samples[b.samples.size() - 1] ^= 0x40;  // the last pixel's blue
  auto png = [&](const std::string& name, const Picture& p, int depth, bool interlaced) {
    PngLayout layout{p.width, p.height, PNG_COLOR_TYPE_RGB, depth, interlaced, {}, {}, {}};
    for (uint8_t v : p.samples) {
      layout.samples.push_back(v);
      if (depth == 16) layout.samples.push_back(v);  // v * 257: v again at 8 bits
    }
    WriteFile(dir / name, EncodePng(layout));
    return name;
  };
  WriteFile(dir / "a4.ppm", EncodePpm(a.width, a.height, a.samples));
  // Row by row where both are PNGs read a row at a time, whole where not.
  const std::vector<std::string> images = {png("a1.png", a, 8, false), png("a2.png", a, 16, false),
                                           png("a3.png", a, 8, true),  "a4.ppm",
                                           png("a5.png", a, 8, false), png("b1.png", b, 8, false),
                                           png("b2.png", b, 16, false), png("a6.png", a, 8, false)};
  AgifRun run = Build("out.gif", {"--optimize", "--fps", "10"}, images);
  ASSERT_EQ(run.status, 0) << run.err;
  DecodedGif gif = Decode("out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(Delays(gif), (std::vector<int>{50, 20, 10}));
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[1].width * gif.frames[1].height, 1);

  const std::string whole = ReadWholeFile(dir / "b1.png");
  WriteFile(dir / "cut.png", whole.substr(0, whole.size() / 2));
  AgifRun damaged = Build("bad.gif", {"--optimize"}, {"a1.png", "a2.png", "cut.png"});
  EXPECT_NE(damaged.status, 0);
  EXPECT_NE(damaged.err.find("cut.png"), std::string::npos) << damaged.err;
  EXPECT_FALSE(FileExists(dir / "bad.gif"));
}

TEST_F(BuildTest, FpsResizeAndFolders) {
  std::vector<std::string> images = Write("f", {PhotoFrame(24, 16, 0), PhotoFrame(24, 16, 3)});
  const struct {
    std::vector<std::string> options;
    int status, delay, width, height;
    const char* says;  // in the error output, or ""
  } cases[] = {
      {{"--fps", "25"}, 0, 4, 24, 16, ""},
      // 33.3 ms a frame: frames start at 0, 30, 70, 100 ms.
      {{"--fps", "30"}, 0, 4, 24, 16, ""},
      {{"--fps", "30", "--delay", "50"}, 2, 0, 0, 0, "--fps and --delay"},
      {{"--resize", "12x8"}, 0, 100, 12, 8, ""},
      {{"--scale", "1.5"}, 0, 100, 36, 24, ""},
      {{"--resize", "0x8"}, 2, 0, 0, 0, "expected WxH"},
      {{"--resize", "12x"}, 0, 100, 12, 8, ""},  // the other side keeps the shape
      {{"--resize", "x4"}, 0, 100, 6, 4, ""},
      {{"--resize", "x"}, 2, 0, 0, 0, "expected WxH, Wx or xH"},
      {{"--dither", "2"}, 2, 0, 0, 0, "--dither: must be a number from 0 (no dithering) to 1 (full); got \"2\""},
      {{"--scale", "0.001"}, 2, 0, 0, 0, "the resized picture would be 0 x 0 pixels"},
      // Larger than any picture agif holds: refused before anything is resized.
      {{"--resize", "30000x24000"}, 2, 0, 0, 0, "720000000 pixels, more than"},
      {{"--delay", "25"}, 0, 2, 24, 16, "a delay of 25 ms is stored as 20 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    AgifRun run = Build("out.gif", c.options, images);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.says) {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    if (c.status != 0) continue;
    DecodedGif gif = Decode("out.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames[1].delay, c.delay);
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
  }

  // A folder: its images in natural order, other files left out.
  ASSERT_EQ(mkdir((dir / "shots").c_str(), 0755), 0);
  const uint8_t colours[3][3] = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}};
  const char* names[3] = {"shot1.png", "shot2.png", "shot10.png"};
  for (int i = 0; i < 3; ++i) {
    PngLayout spec{4, 4, PNG_COLOR_TYPE_RGB, 8, false, RgbWithBox(4, 4, colours[i], 0, 0, 0, 0, colours[i]), {}, {}};
    WriteFile(dir / "shots/" + names[i], EncodePng(spec));
  }
  WriteFile(dir / "shots/notes.txt", std::string("not an image"));
  AgifRun run = Build("folder.gif", {"--no-auto-crop"}, {"shots"});
  ASSERT_EQ(run.status, 0) << run.err;
  DecodedGif gif = Decode("folder.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(gif.composed[size_t(i)][0],
              uint32_t(colours[i][0]) << 16 | uint32_t(colours[i][1]) << 8 | colours[i][2])
        << names[i];
  // A file named as an image that is none is told, not left out.
  WriteFile(dir / "shots/shot3.png", std::string());
  AgifRun broken = Build("broken.gif", {}, {"shots"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("shots/shot3.png: the file is empty"), std::string::npos) << broken.err;
  ASSERT_EQ(mkdir((dir / "empty").c_str(), 0755), 0);
  AgifRun empty = Build("e.gif", {}, {"empty", images[0]});
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("empty: the folder holds no image"), std::string::npos) << empty.err;

  // Frames of another size than frame 1 are built, with a note of what a viewer will see.
  std::vector<std::string> sizes = Write("z", {PhotoFrame(24, 16, 0), PhotoFrame(12, 8, 3), PhotoFrame(30, 16, 1)});
  AgifRun mixed = Build("mixed.gif", {}, sizes);
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_NE(mixed.err.find("z2.png is 12 x 8 (and 1 more differ), but the GIF's screen is frame 1's 24 x 16"),
            std::string::npos)
      << mixed.err;
}

TEST_F(BuildTest, HolesComeFromAlphaOnly) {
  std::vector<Picture> frames = {SpriteFrame(0), SpriteFrame(2)};
  std::vector<std::string> images = Write("s", frames);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--quality", "--scale", "2"}, {"--optimize"}}) {
    AgifRun run = Build("out.gif", options, images);
    ASSERT_EQ(run.status, 0) << run.err;
    DecodedGif gif = Decode("out.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    const std::vector<uint32_t>& first = gif.composed[0];
    const int scale = options.size() > 1 ? 2 : 1;
    // The opaque magenta pixel is a colour, the pixels with alpha 0 are holes.
    EXPECT_EQ(first[size_t(scale) * size_t(gif.width) + size_t(scale)], 0xFF00FFu);
    EXPECT_EQ(first[0], kNoPixel);
    // The ring moved over nothing: in the plug-ins' own GIF frame 1's ring
    // stays in view, and that is told; the maker clears it.
    const bool maker = options.size() == 1;
    EXPECT_EQ(run.err.find("frame 2 (s2.png) is transparent where frame 1 is not") != std::string::npos, !maker)
        << run.err;
    if (maker) {
      EXPECT_TRUE(gif.composed[1] == ShownOf(frames[1]));
    }
  }
  // Over a background of its own, the frame's holes show that background, as meant: no note.
  AgifRun over = Build("over.gif", {}, Write("b", {PhotoFrame(24, 16, 0), SpriteFrame(2)}));
  ASSERT_EQ(over.status, 0) << over.err;
  EXPECT_EQ(over.err.find("transparent where frame 1"), std::string::npos) << over.err;
}

TEST_F(BuildTest, CommandLineSaysWhatToDo) {
  std::vector<std::string> images = Write("f", {TerminalFrame(0), TerminalFrame(1)});
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
    const char* doesNotSay;
  } cases[] = {
      {{"biuld", "-o", "x.gif", "f1.png", "f2.png"}, 2, "did you mean \"build\"", ""},
      {{"stil", "f1.png"}, 2, "did you mean \"still\"", ""},
      {{"build", "-o", "x.gif", "--qualty", "f1.png", "f2.png"}, 2, "build has no option --qualty; did you mean --quality?", ""},
      {{"still", "f1.png"}, 2, "-o OUT.gif", "GIF File name invalid."},
      {{"still", "-o", "x.gif", "--loops", "0", "f1.png"}, 1, "--loops -1 repeats it for ever", ""},
      {{"build", "-o", "x.gif", "f1.png", "f2.png"}, 0, "", "WrGIF"},
      {{"build", "-v", "-o", "x.gif", "f1.png", "f2.png"}, 0, "WrGIF", ""},
      {{"build", "-o", "x.gif", "--scale", "-1", "f1.png", "f2.png"}, 2, "--scale: must be a positive number", "e+308"},
      {{"build", "-o", "x.gif", "--scale", "0", "f1.png", "f2.png"}, 2, "--scale: must be a positive number", "e+308"},
      {{"build", "-o", "x.gif", "--fps", "2.5", "f1.png", "f2.png"}, 2, "--fps: must be a whole number", "in range"},
      {{"build", "-o", "x.gif", "--scale", "2", "--resize", "8x8", "f1.png", "f2.png"}, 2,
       "--scale and --resize both set the size", ""},
      {{"build", "-o", "x.gif", "--optimize", "--x", "500", "f1.png", "f2.png"}, 0,
       "f2.png is placed at 500,0, wholly outside frame 1's 64 x 40 screen, so it shows nothing", ""},
      {{"build", "-o", "x.gif", "--x", "-10", "f1.png", "f2.png"}, 0, "", "wholly outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::remove((dir / "KVTAGIF1.DAT").c_str());
    AgifRun run = RunAgif(dir.path, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.says) {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    if (*c.doesNotSay) {
      EXPECT_EQ(run.err.find(c.doesNotSay), std::string::npos) << run.err;
    }
  }
  AgifRun help = RunAgif(dir.path, {"build", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"on by default, --no-auto-crop turns it off", "Expand & Store: paste the image",
                           "skip similar locals: a frame whose colour table", "nothing acts on it",
                           "--plain: the dialogs' own, 1000", "2 to 99 images", "--quality", "--optimize", "--fps",
                           "--resize", "natural name order", "made quality colours where they do not",
                           "--cycle,--no-cycle ", "--loops NUMBER", "--delay MS", "--max-colors NUMBER",
                           "--scale NUMBER", "--resize WxH", "--x NUMBER", "- is standard output"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  // What makes the GIF comes first, the dialogs' words after it.
  EXPECT_LT(help.out.find("Making the GIF:"), help.out.find("Add Still fields"));
  EXPECT_LT(help.out.find("--fps N"), help.out.find("--cycle,--no-cycle"));
  // The off forms carry no "{false}" that reads as their default.
  EXPECT_EQ(help.out.find("{false}"), std::string::npos) << help.out;
}

// -o naming one of the images, by any name of the same file, is refused and
// the image is left as it was.
TEST_F(BuildTest, NoCommandWritesItsGifOverAnInput) {
  std::vector<std::string> images = Write("f", {TerminalFrame(0), TerminalFrame(1)});
  ASSERT_EQ(symlink("f2.png", (dir / "link.png").c_str()), 0);
  ASSERT_EQ(link((dir / "f2.png").c_str(), (dir / "hard.png").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "frames").c_str(), 0700), 0);
  ASSERT_EQ(rename((dir / "hard.png").c_str(), (dir / "frames/f9.png").c_str()), 0);
  const std::string before = ReadWholeFile(dir / "f2.png");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-o", "f2.png", "f1.png", "f2.png"},
           {"-o", "./f2.png", "f1.png", "f2.png"},
           {"-o", "link.png", "f1.png", "f2.png"},
           {"-o", "f2.png", "f1.png", "link.png"},
           {"-o", "f2.png", "f1.png", "frames"},  // a hard link inside a folder of images
       }) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::vector<std::string> words = {"build", "-q"};
    words.insert(words.end(), args.begin(), args.end());
    AgifRun run = RunAgif(dir.path, words);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is the input image"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(dir / "f2.png"), before);
  }
  // still and motion, one call at a time: the GIF is written at the last frame.
  for (const std::vector<std::vector<std::string>>& calls : std::vector<std::vector<std::vector<std::string>>>{
           {{"still", "-n", "2", "-o", "f2.png", "f2.png"}},
           {{"still", "-n", "2", "-o", "link.png", "f1.png"}, {"motion", "f2.png"}},
       }) {
    SCOPED_TRACE(testing::PrintToString(calls));
    AgifRun run;
    for (const std::vector<std::string>& call : calls) run = RunAgif(dir.path, call);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("would destroy it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(dir / "f2.png"), before);
  }
}

TEST(FrameListTest, NaturalOrder) {
  std::vector<std::string> names = {"f10.png", "f2.png", "F3.png", "f1.png", "b.png", "f01.png",
                                    "a10b2",   "a10b10", "a9",     "F1.png"};
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"a9", "a10b2", "a10b10", "b.png", "F1.png", "f1.png", "f01.png", "f2.png",
                                             "F3.png", "f10.png"}));
  EXPECT_EQ(SuggestCommand("biuld"), "build");
  EXPECT_EQ(SuggestCommand("motoin"), "motion");
  EXPECT_EQ(SuggestCommand("zzzzzzz"), "");
}

TEST(TransparentColorTest, AColourNoOpaquePixelHas) {
  // Magenta is free: kept. Used by an opaque pixel: the nearest free one. Used
  // only by a transparent pixel: kept.
  const struct {
    std::vector<uint8_t> pixels;  // blue, green, red, alpha
    std::vector<uint8_t> expected;
  } cases[] = {
      {{1, 2, 3, 255}, {255, 0, 255}},
      {{255, 0, 255, 255, 254, 0, 255, 255}, {254, 0, 255}},
      {{255, 0, 255, 0}, {255, 0, 255}},
  };
  for (const auto& c : cases) {
    uint8_t color[3] = {255, 0, 255};
    PickTransparentColor(c.pixels.data(), c.pixels.size() / 4, 4, color);
    EXPECT_EQ(std::vector<uint8_t>(color, color + 3), c.expected);
  }
}

}  // namespace
