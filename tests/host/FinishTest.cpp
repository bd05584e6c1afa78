// The finisher: what giflib shows of the finished GIF is what it shows of the
// GIF the writer gave, frame for frame, and the file is never larger.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gif/GifWriter.h"
#include "host/finish/FinishGif.h"
#include "tests/support/GifDecode.h"

namespace {

struct Fixture {
  int width = 0, height = 0;
  std::vector<uint32_t> global;  // 0xRRGGBB
  std::vector<GifFrame> frames;
  int loopCount = 0;
  std::string comment;
};

ColorTable TableOf(const std::vector<uint32_t>& colors) {
  ColorTable t{};
  for (size_t i = 0; i < colors.size() && i < 256; ++i) {
    const int n = static_cast<int>(i);
    TableRed(t, n) = static_cast<uint8_t>(colors[i] >> 16);
    TableGreen(t, n) = static_cast<uint8_t>(colors[i] >> 8);
    TableBlue(t, n) = static_cast<uint8_t>(colors[i]);
  }
  return t;
}

// A frame of w x h at (x, y), its pixels from `index`; a local table when
// `local` is not empty.
GifFrame FrameOf(int x, int y, int w, int h, const std::function<int(int, int)>& index,
                 const std::vector<uint32_t>& local = {}, int transIdx = -1, int disposal = 0, int delay = 100) {
  GifFrame f;
  f.x = x;
  f.y = y;
  f.w = f.image.w = w;
  f.h = f.image.h = h;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) f.image.pixels.push_back(static_cast<uint8_t>(index(i, j)));
  f.hasLocalTable = !local.empty();
  f.localColors = static_cast<int>(local.size());
  f.image.colorTable = TableOf(local);
  f.transIdx = transIdx;
  f.disposal = disposal;
  f.delay = delay;
  return f;
}

std::vector<uint8_t> BytesOf(const Fixture& fx) {
  return CaptureStream([&](FILE* file) {
    WriteAnimGIF(file, fx.frames.data(), fx.loopCount, static_cast<int>(fx.frames.size()), fx.width, fx.height,
                 TableOf(fx.global), static_cast<int>(fx.global.size()), fx.comment.c_str());
  });
}

const std::vector<uint32_t> kFour = {0x000000, 0xFFFFFF, 0xE02010, 0x3050D0};

// A pattern that codes to more than a few bytes.
int Pattern(int x, int y, int n) { return (x * 3 + y * 5 + (x * y) / 7) % n; }

Fixture LocalTablesInAnotherOrder() {
  Fixture fx{24, 16, kFour, {}, 0, ""};
  fx.frames.push_back(FrameOf(0, 0, 24, 16, [](int x, int y) { return Pattern(x, y, 4); }));
  const std::vector<std::vector<int>> orders = {{3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
  for (const std::vector<int>& order : orders) {
    std::vector<uint32_t> local;
    std::vector<int> where(4);
    for (int k = 0; k < 4; ++k) {
      local.push_back(kFour[static_cast<size_t>(order[static_cast<size_t>(k)])]);
      where[static_cast<size_t>(order[static_cast<size_t>(k)])] = k;
    }
    fx.frames.push_back(FrameOf(4, 2, 16, 10, [&](int x, int y) { return where[static_cast<size_t>(Pattern(x + 1, y, 4))]; },
                                local, -1, 1, 50));
  }
  return fx;
}

Fixture ANewColourEachFrame() {
  Fixture fx{20, 12, kFour, {}, 0, ""};
  fx.frames.push_back(FrameOf(0, 0, 20, 12, [](int x, int y) { return Pattern(x, y, 4); }));
  for (int i = 0; i < 6; ++i) {
    std::vector<uint32_t> local = kFour;
    local.push_back(0x102030u + 0x0A0B0Cu * static_cast<uint32_t>(i));
    fx.frames.push_back(FrameOf(i, i, 8, 6, [](int x, int y) { return (x + y) % 5; }, local, -1, 0, 70 + 10 * i));
  }
  return fx;
}

// Three frames of 200 colours each, 600 in all: they cannot share one table.
Fixture MoreThan256Colours() {
  Fixture fx{20, 10, {}, {}, 0, ""};
  for (uint32_t i = 0; i < 200; ++i) fx.global.push_back(0x010101u * (i % 200) + 0x000100u * (i / 200));
  fx.frames.push_back(FrameOf(0, 0, 20, 10, [](int x, int y) { return (x + 20 * y) % 200; }));
  for (uint32_t k = 1; k < 3; ++k) {
    std::vector<uint32_t> local;
    for (uint32_t i = 0; i < 200; ++i) local.push_back(0x400000u * k + 0x000301u * i);
    fx.frames.push_back(FrameOf(0, 0, 20, 10, [](int x, int y) { return (x * 7 + 20 * y) % 200; }, local));
  }
  // A frame with a table of 100 of frame 1's colours: it needs no table.
  std::vector<uint32_t> shared(fx.global.begin() + 50, fx.global.begin() + 150);
  fx.frames.push_back(FrameOf(0, 0, 20, 10, [](int x, int y) { return (x + 3 * y) % 100; }, shared));
  return fx;
}

Fixture TransparentCellsOverFrameOne() {
  Fixture fx{24, 16, kFour, {}, 0, ""};
  fx.frames.push_back(FrameOf(0, 0, 24, 16, [](int x, int y) { return Pattern(x, y, 4); }));
  // Cells with their own tables, transparent at the end of each (as the
  // plug-ins put it), showing frame 1 through their holes.
  for (int i = 0; i < 4; ++i) {
    const std::vector<uint32_t> local = {kFour[static_cast<size_t>(i)], 0x00FF00, 0x808080};
    fx.frames.push_back(FrameOf(2 + i, 3, 10, 8,
                                [i](int x, int y) { return (x + y + i) % 4 == 0 ? 2 : (x * y) % 3 == 0 ? 0 : 1; },
                                local, 2, i == 3 ? 2 : 1, 40));
  }
  return fx;
}

Fixture LocalTableEqualToTheGlobal() {
  Fixture fx{16, 16, kFour, {}, 0, ""};
  for (int i = 0; i < 3; ++i)
    fx.frames.push_back(FrameOf(0, 0, 16, 16, [i](int x, int y) { return Pattern(x + i, y, 4); },
                                i == 0 ? std::vector<uint32_t>{} : kFour));
  return fx;
}

Fixture CommentsAndALoopCount() {
  Fixture fx = LocalTablesInAnotherOrder();
  fx.loopCount = 7;
  fx.comment = "made with agif";
  fx.frames[1].comment = "frame two";
  fx.frames[3].comment = std::string(300, 'x');  // two sub-blocks
  return fx;
}

Fixture GlobalTableOnly() {
  Fixture fx{16, 8, kFour, {}, -1, ""};
  for (int i = 0; i < 3; ++i)
    fx.frames.push_back(FrameOf(i, 0, 8, 8, [i](int x, int y) { return Pattern(x, y + i, 4); }, {}, -1, 0, 30));
  return fx;
}

// Frame 1 holds the background colour among its 200; the other frames, three
// of one set of 128 colours and one of another, would fill a global table of
// their own exactly.
Fixture TheBackgroundBesideFullTables() {
  Fixture fx{20, 10, {}, {}, 0, ""};
  for (uint32_t i = 0; i < 200; ++i) fx.global.push_back(0x800000u + i);
  fx.frames.push_back(FrameOf(0, 0, 20, 10, [](int x, int y) { return x + 20 * y; }));
  for (uint32_t k = 0; k < 4; ++k) {
    std::vector<uint32_t> local;
    for (uint32_t i = 0; i < 128; ++i) local.push_back(0x001000u * (k == 3 ? 2 : 1) + i);
    fx.frames.push_back(FrameOf(2, 1, 16, 8, [](int x, int y) { return x + 16 * y; }, local));
  }
  return fx;
}

// A small frame of 100 colours, then large ones of two of them: a global
// table of the two, and a local table for the small frame, codes the large
// frames on 2 bits instead of 7.
Fixture ManyColoursInOneSmallFrame() {
  Fixture fx{40, 30, {}, {}, -1, ""};
  for (uint32_t i = 0; i < 100; ++i) fx.global.push_back(0x020202u * i + 0x000001u);
  fx.frames.push_back(FrameOf(0, 0, 10, 10, [](int x, int y) { return x + 10 * y; }));
  for (int i = 0; i < 4; ++i)
    fx.frames.push_back(FrameOf(0, 0, 40, 30, [i](int x, int y) { return (x / (i + 1) + y) % 2; }));
  return fx;
}

// Like a terminal: grey antialiased glyphs on black, each frame a cell that
// adds a character, with a table of the greys it uses.
Fixture TerminalText() {
  Fixture fx{96, 24, {}, {}, -1, ""};
  for (uint32_t g = 0; g < 16; ++g) fx.global.push_back(0x111111u * g);
  auto glyph = [](int ch, int x, int y) {
    const int d = (x * (ch % 5 + 1) + y * (ch % 3 + 2) + ch) % 23;
    return d < 12 ? 0 : d - 8;  // mostly background, edges in grey steps
  };
  fx.frames.push_back(FrameOf(0, 0, 96, 24, [](int, int) { return 0; }));
  for (int ch = 0; ch < 24; ++ch) {
    std::vector<int> used;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 8; ++x) {
        const int v = glyph(ch, x, y);
        if (std::find(used.begin(), used.end(), v) == used.end()) used.push_back(v);
      }
    std::vector<uint32_t> local;
    for (int v : used) local.push_back(fx.global[static_cast<size_t>(v)]);
    fx.frames.push_back(FrameOf((ch % 12) * 8, (ch / 12) * 12, 8, 12,
                                [&](int x, int y) {
                                  return static_cast<int>(std::find(used.begin(), used.end(), glyph(ch, x, y)) -
                                                          used.begin());
                                },
                                local, -1, 0, 10));
  }
  return fx;
}

void ExpectSameShow(const DecodedGif& a, const DecodedGif& b) {
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.loopCount, b.loopCount);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const DecodedFrame& fa = a.frames[i];
    const DecodedFrame& fb = b.frames[i];
    EXPECT_EQ(fa.left, fb.left);
    EXPECT_EQ(fa.top, fb.top);
    EXPECT_EQ(fa.width, fb.width);
    EXPECT_EQ(fa.height, fb.height);
    EXPECT_EQ(fa.hasGce, fb.hasGce);
    EXPECT_EQ(fa.delay, fb.delay);
    EXPECT_EQ(fa.disposal, fb.disposal);
    EXPECT_EQ(fa.transparent == -1, fb.transparent == -1);
    EXPECT_EQ(fa.comments, fb.comments);
    EXPECT_TRUE(a.composed[i] == b.composed[i]) << "the screen after this frame differs";
  }
  // The background as the same colour.
  if (a.background < a.globalColors && b.background < b.globalColors) {
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(a.globalTable[static_cast<size_t>(a.background) * 3 + k],
                b.globalTable[static_cast<size_t>(b.background) * 3 + k]);
    }
  }
}

TEST(FinishTest, AViewerSeesTheSameFramesInAFileNoLarger) {
  const struct {
    const char* name;
    Fixture (*make)();
    bool smaller;       // the rewrite must save bytes
    int localTables;    // frames of the finished GIF with a local table; -1: not checked
  } cases[] = {
      {"local tables that differ only in order", LocalTablesInAnotherOrder, true, 0},
      {"a new colour in each frame", ANewColourEachFrame, true, 0},
      {"more than 256 colours overall", MoreThan256Colours, true, 2},
      {"transparent cells over frame 1", TransparentCellsOverFrameOne, true, 0},
      {"a local table equal to the global table", LocalTableEqualToTheGlobal, true, 0},
      {"comments and a loop count", CommentsAndALoopCount, true, 0},
      {"the global table only", GlobalTableOnly, false, 0},
      {"the background beside full tables", TheBackgroundBesideFullTables, true, -1},
      {"many colours in one small frame", ManyColoursInOneSmallFrame, true, 1},
      {"terminal text, a glyph a frame", TerminalText, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> in = BytesOf(c.make());
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(FinishGif(in, out, FinishOptions{}, error)) << error;
    EXPECT_LE(out.size(), in.size());
    if (c.smaller) {
      EXPECT_LT(out.size(), in.size());
    }
    const DecodedGif before = DecodeGif(in);
    const DecodedGif after = DecodeGif(out);
    ExpectSameShow(before, after);
    if (c.localTables >= 0 && out != in) {
      int locals = 0;
      for (const DecodedFrame& f : after.frames) locals += f.localColors > 0 ? 1 : 0;
      EXPECT_EQ(locals, c.localTables);
    }
  }
}

TEST(FinishTest, WhatGiflibCannotReadIsRefusedWithItsReason) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'G', 'I', 'F', '8', '9', 'a'}, {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  for (const std::vector<uint8_t>& in : inputs) {
    std::vector<uint8_t> out = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(FinishGif(in, out, FinishOptions{}, error));
    EXPECT_NE(error.find("The GIF could not be read"), std::string::npos) << error;
  }
}

}  // namespace
