// agif build as a GIF maker, through the real binary and read back by giflib:
// the finished GIF shows what the plug-ins' GIF shows, any number of frames
// are joined into one, a shape over transparency shows what its source
// shows, the rate is kept, and --plain is the plug-ins' own bytes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"
#include "tests/support/GifDecode.h"

#ifndef AGIF_SOURCE_DIR
#define AGIF_SOURCE_DIR "."
#endif

namespace {

const std::string kSamples = std::string(AGIF_SOURCE_DIR) + "/host/samples";
const std::string kGolden = std::string(AGIF_SOURCE_DIR) + "/tests/host/golden";

// An RGBA frame of 0xAARRGGBB pixels (alpha 0: transparent), as a viewer of
// the image shows it: 0xRRGGBB, or kNoPixel where it is transparent.
using Rgba = std::function<uint32_t(int x, int y)>;

struct Frames {
  int width = 0, height = 0;
  std::vector<Rgba> frames;
};

std::vector<uint32_t> ShownOf(int width, int height, const Rgba& pixel) {
  std::vector<uint32_t> shown;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      shown.push_back(p >> 24 < 128 ? kNoPixel : p & 0xFFFFFFu);
    }
  return shown;
}

std::vector<uint8_t> PngOf(int width, int height, const Rgba& pixel) {
  PngLayout layout{width, height, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      layout.samples.insert(layout.samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    }
  return EncodePng(layout);
}

// A terminal: a dark screen, one more line of "text" each frame, a cursor after it.
Frames Terminal(int count) {
  Frames f{48, 32, {}};
  for (int k = 0; k < count; ++k)
    f.frames.push_back([k](int x, int y) -> uint32_t {
      const int line = y / 5, lines = k / 4, col = x / 2;
      if (y % 5 == 4) return 0xFF101418u;
      if (line < lines && col < 3 + (line * 7) % 18 && (x + y) % 3) return line % 2 ? 0xFFC8C8C8u : 0xFF60D060u;
      if (line == lines && col < (k % 4) * 4 && (x + y) % 3) return 0xFFC8C8C8u;
      if (line == lines && col == (k % 4) * 4) return 0xFFFFFFFFu;  // the cursor
      return 0xFF101418u;
    });
  return f;
}

// A photograph-like pan: far more than 256 colours in every frame.
Frames Pan(int count) {
  Frames f{40, 24, {}};
  for (int k = 0; k < count; ++k)
    f.frames.push_back([k](int x, int y) -> uint32_t {
      const int grain = ((x * 7919 + y * 104729 + k * 31) % 13) - 6;
      const auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
      return 0xFF000000u | c((x + k) * 6 + grain) << 16 | c(y * 10 + grain) << 8 |
             c(128 + int(100 * std::sin((x + k) * 0.2)) + grain);
    });
  return f;
}

// A ball moving over nothing, its colour changing.
Frames Sprite(int count) {
  Frames f{40, 20, {}};
  for (int k = 0; k < count; ++k)
    f.frames.push_back([k](int x, int y) -> uint32_t {
      const int cx = 4 + (k * 3) % 32, dx = x - cx, dy = y - 10;
      if (dx * dx + dy * dy > 12) return 0;
      return 0xFF000000u | uint32_t(40 + (k * 23) % 200) << 16 | 0x3000u | uint32_t(200 - (k * 11) % 150);
    });
  return f;
}

// A counter: a different bar of 8 pixels each frame over a grey ground.
Frames Counter(int count) {
  Frames f{32, 16, {}};
  for (int k = 0; k < count; ++k)
    f.frames.push_back([k](int x, int y) -> uint32_t {
      const int bit = x / 4;
      if (y >= 4 && y < 12 && ((k >> bit) & 1)) return 0xFF2040F0u + uint32_t(bit) * 0x1100u;
      return 0xFF808080u;
    });
  return f;
}

struct MakerTest : ::testing::Test {
  ScratchDir dir;
  std::vector<std::string> Write(const std::string& stem, const Frames& f) {
    std::vector<std::string> names;
    for (size_t k = 0; k < f.frames.size(); ++k) {
      char name[64];
      std::snprintf(name, sizeof name, "%s%04zu.png", stem.c_str(), k);
      names.push_back(name);
      WriteFile(dir / name, PngOf(f.width, f.height, f.frames[k]));
    }
    return names;
  }
  AgifRun Build(const std::string& out, const std::vector<std::string>& options, const std::vector<std::string>& images) {
    std::vector<std::string> args = {"build", "-o", out};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), images.begin(), images.end());
    return RunAgif(dir.path, args);
  }
};

// The finished GIF shows, frame for frame and for as long, what the plug-ins'
// GIF of the same prepared frames shows, in fewer bytes.
TEST_F(MakerTest, TheFinishedGifShowsWhatThePluginsWrote) {
  const struct {
    const char* name;
    Frames frames;
  } sets[] = {{"terminal", Terminal(24)}, {"pan", Pan(6)}, {"sprite", Sprite(12)}, {"counter", Counter(40)}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.name);
    const std::vector<std::string> images = Write(set.name, set.frames);
    AgifRun unfinished = Build("unfinished.gif", {"--no-finish"}, images);
    ASSERT_EQ(unfinished.status, 0) << unfinished.err;
    AgifRun finished = Build("finished.gif", {}, images);
    ASSERT_EQ(finished.status, 0) << finished.err;
    DecodedGif a = DecodeGifFile(dir / "unfinished.gif"), b = DecodeGifFile(dir / "finished.gif");
    ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
    ASSERT_EQ(b.frames.size(), a.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
      EXPECT_EQ(b.frames[i].delay, a.frames[i].delay) << "frame " << i + 1;
      // A shape on nothing: frame 1 disposes in the finished GIF only (Add
      // Still cannot say so), and every frame shows its source.
      const Frames& f = set.frames;
      if (std::string(set.name) == "sprite") {
        EXPECT_TRUE(b.composed[i] == ShownOf(f.width, f.height, f.frames[i])) << "frame " << i + 1;
      } else {
        EXPECT_TRUE(b.composed[i] == a.composed[i]) << "frame " << i + 1;
      }
    }
    EXPECT_LE(ReadWholeFile(dir / "finished.gif").size(), ReadWholeFile(dir / "unfinished.gif").size());
  }
}

// More frames than the plug-ins store in one GIF: built in runs of 99 and
// joined; every frame shows its source for its time, once (the runs' stand-in
// first frames are gone), with one looping block and one GIF comment.
TEST_F(MakerTest, AnyNumberOfFramesMakeOneGif) {
  const struct {
    const char* name;
    Frames frames;
  } sets[] = {{"counter", Counter(300)}, {"sprite", Sprite(150)}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.name);
    const std::vector<std::string> images = Write(set.name, set.frames);
    AgifRun run = Build("long.gif", {"--gif-comment", "made", "--fps", "20"}, images);
    ASSERT_EQ(run.status, 0) << run.err;
    DecodedGif gif = DecodeGifFile(dir / "long.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), set.frames.frames.size());
    for (size_t i = 0; i < gif.frames.size(); ++i) {
      EXPECT_EQ(gif.frames[i].delay, 5) << "frame " << i + 1;
      EXPECT_TRUE(gif.composed[i] == ShownOf(set.frames.width, set.frames.height, set.frames.frames[i]))
          << "frame " << i + 1;
    }
    EXPECT_EQ(gif.loopCount, 0);
    int comments = 0;
    for (const DecodedFrame& f : gif.frames) comments += int(std::count(f.comments.begin(), f.comments.end(), "made"));
    EXPECT_EQ(comments, 1);
  }
}

// A gradient of 512 colours turning: every frame has all of them, more than
// one table holds, each in other places.
Frames Turning(int count) {
  Frames f{32, 16, {}};
  for (int k = 0; k < count; ++k)
    f.frames.push_back([k](int x, int y) -> uint32_t {
      return 0xFF000000u | uint32_t((x + k) % 32 * 8) << 16 | uint32_t(y * 16) << 8 | 200u;
    });
  return f;
}

double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {16, 8, 0}) {
      const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
      sum += d * d;
    }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * 3 * double(a.size()) / sum);
}

// Where the animation's colours do not fit one table but the frames share
// them, every cell takes one shared palette: one table in the file, the
// frames as near their sources as a table of their own would make them. A
// photograph's frames keep their own palettes.
TEST_F(MakerTest, OneTableWhereTheFramesShareTheirColours) {
  const struct {
    const char* name;
    Frames frames;
    bool oneTable;
    double psnr;  // every frame at least, against its source
  } sets[] = {{"turning", Turning(12), true, 35}, {"pan", Pan(4), false, 30}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.name);
    const std::vector<std::string> images = Write(set.name, set.frames);
    AgifRun run = Build("out.gif", {}, images);
    ASSERT_EQ(run.status, 0) << run.err;
    DecodedGif gif = DecodeGifFile(dir / "out.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    int locals = 0;
    for (const DecodedFrame& f : gif.frames) locals += f.localColors > 0;
    EXPECT_EQ(locals == 0, set.oneTable) << locals << " local tables";
    for (size_t i = 0; i < gif.frames.size(); ++i)
      EXPECT_GT(Psnr(gif.composed[i], ShownOf(set.frames.width, set.frames.height, set.frames.frames[i])), set.psnr)
          << "frame " << i + 1;
  }
}

// A photograph's frames, too many colours to count, are not read twice to
// find repeats: a file of the same bytes is the same picture.
TEST_F(MakerTest, APhotographsRepeatsAreFoundWithoutReadingThemAgain) {
  const int w = 160, h = 120;  // 19200 colours, more than the first pass counts
  auto photo = [&](int shift) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {uint8_t(i + shift), uint8_t(i >> 8), uint8_t(i * 7 >> 6)});
    return EncodeJpeg(w, h, 3, rgb, 98);
  };
  WriteFile(dir / "p1.jpg", photo(0));
  WriteFile(dir / "p2.jpg", photo(40));
  WriteFile(dir / "p3.jpg", photo(40));  // the same bytes as p2.jpg
  WriteFile(dir / "p4.jpg", photo(80));
  AgifRun run = Build("photo.gif", {}, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"});
  ASSERT_EQ(run.status, 0) << run.err;
  DecodedGif gif = DecodeGifFile(dir / "photo.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[1].delay, 20);
}

// A frame rate whose frames are not whole hundredths: the delays alternate and
// add up to the source's time; the rounding is told only with -v.
TEST_F(MakerTest, TheRateIsKept) {
  const std::vector<std::string> images = Write("c", Counter(60));
  const struct {
    std::vector<std::string> options;
    int total;                // hundredths
    std::vector<int> delays;  // the first ones
    bool told;
  } cases[] = {
      {{"--fps", "12"}, 500, {8, 9, 8, 8, 9, 8}, false},
      {{"--fps", "12", "-v"}, 500, {8, 9, 8}, true},
      {{"--fps", "7"}, 857, {14, 15, 14}, false},
      {{"--delay", "45"}, 270, {5, 4, 5, 4}, false},
      {{}, 600, {10, 10}, false},  // 10 frames a second
      {{"--plain"}, 6000, {100, 100}, false},  // the dialogs' own 1000 ms
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "default" : c.options[0] + " " + (c.options.size() > 1 ? c.options[1] : ""));
    AgifRun run = Build("rate.gif", c.options, images);
    ASSERT_EQ(run.status, 0) << run.err;
    DecodedGif gif = DecodeGifFile(dir / "rate.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    int total = 0;
    for (const DecodedFrame& f : gif.frames) total += f.delay;
    EXPECT_EQ(total, c.total);
    for (size_t i = 0; i < c.delays.size(); ++i) EXPECT_EQ(gif.frames[i].delay, c.delays[i]) << "frame " << i + 1;
    EXPECT_EQ(run.err.find("alternate to keep the rate") != std::string::npos, c.told) << run.err;
  }
}

// --plain is the plug-ins' own GIF, byte for byte as agif has always made it
// (the files kept in tests/host/golden); so is a build with an option that
// needs the plug-ins' own cropping, with a note that says so.
TEST_F(MakerTest, PlainIsThePluginsOwnBytes) {
  const struct {
    std::vector<std::string> options;
    const char* golden;
    const char* note;
  } cases[] = {
      {{"--plain"}, "samples.gif", ""},
      {{"--plain", "--delay", "150", "--loops", "3", "--gif-comment", "hello", "--comment", "cell", "--max-colors", "64"},
       "samples-fields.gif", ""},
      {{"--plain", "--dispose", "background", "--no-auto-crop"}, "samples-dispose.gif", ""},
      {{"--dispose", "background", "--no-auto-crop"}, "samples-dispose.gif",
       "note: --dispose background needs the plug-ins' own cropping, so this is a --plain build"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    AgifRun run = Build("plain.gif", c.options, {kSamples});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadWholeFile(dir / "plain.gif") == ReadWholeFile(kGolden + "/" + c.golden));
    if (*c.note) {
      EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
  }
  // The maker on the same frames: the same pictures, for the same time at its
  // own rate, in a smaller file.
  AgifRun made = Build("made.gif", {"--delay", "1000"}, {kSamples});
  ASSERT_EQ(made.status, 0) << made.err;
  DecodedGif plain = DecodeGifFile(kGolden + "/samples.gif"), gif = DecodeGifFile(dir / "made.gif");
  ASSERT_TRUE(plain.ok && gif.ok) << plain.error << gif.error;
  ASSERT_EQ(gif.frames.size(), plain.frames.size());
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    EXPECT_TRUE(gif.composed[i] == plain.composed[i]) << "frame " << i + 1;
    EXPECT_EQ(gif.frames[i].delay, plain.frames[i].delay);
  }
  EXPECT_LT(ReadWholeFile(dir / "made.gif").size(), ReadWholeFile(kGolden + "/samples.gif").size());
}

// Words that GIF makers' users bring: --loops 0 is for ever (not for --plain,
// whose dialog refuses it), -q says nothing at all, a missing -o names -o.
TEST_F(MakerTest, FamiliarWords) {
  const std::vector<std::string> images = Write("t", Terminal(3));
  AgifRun forever = Build("f.gif", {"--loops", "0"}, images);
  ASSERT_EQ(forever.status, 0) << forever.err;
  EXPECT_NE(forever.err.find("--loops 0 repeats the animation for ever"), std::string::npos) << forever.err;
  EXPECT_EQ(DecodeGifFile(dir / "f.gif").loopCount, 0);
  AgifRun plain = Build("p.gif", {"--plain", "--loops", "0"}, images);
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find("--loops -1 repeats it"), std::string::npos) << plain.err;

  AgifRun quiet = Build("q.gif", {"-q", "--loops", "0", "--fps", "12", "-v"}, images);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("note:"), std::string::npos) << quiet.err;

  AgifRun noOut = RunAgif(dir.path, {"build", images[0], images[1]});
  EXPECT_EQ(noOut.status, 2);
  EXPECT_NE(noOut.err.find("-o OUT.gif"), std::string::npos) << noOut.err;
  // A folder that is not there is named, not counted as one image.
  AgifRun noFolder = RunAgif(dir.path, {"build", "-o", "x.gif", "frames/"});
  EXPECT_EQ(noFolder.status, 2);
  EXPECT_NE(noFolder.err.find("frames/: no such file or folder"), std::string::npos) << noFolder.err;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"build", "--version"}}) {
    AgifRun version = RunAgif(dir.path, args);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("agif ", 0), 0u) << version.out;
  }
}

}  // namespace
