// The finisher: what giflib shows of the finished GIF is what it shows of the
// GIF the writer gave, frame for frame, and the file is never larger; runs of
// frames, each a GIF the writer gave, join into one GIF that shows what one
// GIF of all their frames shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gif/GifWriter.h"
#include "gif/Lzw.h"
#include "host/finish/FinishGif.h"
#include "host/finish/UsedIndices.h"
#include "host/finish/WriteFinished.h"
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

// Photographs as the plug-ins write them: tables of 256 entries, a few left
// unused before the transparent one at the end, each frame's colours its own.
Fixture PhotographsWithUnusedEntries() {
  Fixture fx{24, 20, {}, {}, 0, ""};
  for (uint32_t k = 0; k < 3; ++k) {
    std::vector<uint32_t> table;
    for (uint32_t i = 0; i < 256; ++i) table.push_back(0x500000u * k + 0x000103u * i);
    const auto pixel = [k](int x, int y) {
      return (x + y + static_cast<int>(k)) % 9 == 0 ? 255 : (x * 11 + y * 24 + (x * y) % 5) % 250;
    };
    if (k == 0)
      fx.global = table;
    fx.frames.push_back(FrameOf(0, 0, 24, 20, pixel, k == 0 ? std::vector<uint32_t>{} : table, 255, 1, 10));
  }
  return fx;
}

// Frames of more than 2^18 pixels, read by our own coder without decoding
// them: one on its own table, a cell over it that needs the screen it
// leaves, and one whose colours frame 1's table holds at a wider code size.
Fixture LargeFrames() {
  constexpr int w = 640, h = 420;
  Fixture fx{w, h, {}, {}, 0, ""};
  for (uint32_t i = 0; i < 256; ++i) fx.global.push_back(0x010203u * i);
  fx.frames.push_back(FrameOf(0, 0, w, h, [](int x, int y) { return Pattern(x, y, 256); }));
  std::vector<uint32_t> own;
  for (uint32_t i = 0; i < 256; ++i) own.push_back(0x800000u + 0x000101u * i);
  fx.frames.push_back(FrameOf(0, 0, w, h, [](int x, int y) { return Pattern(x + 3, y, 250); }, own, -1, 1, 20));
  const std::vector<uint32_t> cell = {own[3], 0x00FF00, 0};
  fx.frames.push_back(FrameOf(100, 50, 30, 20, [](int x, int y) { return (x + y) % 5 == 0 ? 1 : x % 3 == 0 ? 2 : 0; },
                              cell, 2, 1, 20));
  std::vector<uint32_t> some(fx.global.begin() + 100, fx.global.begin() + 200);
  some.resize(128, 0);
  fx.frames.push_back(FrameOf(0, 0, w, h, [](int x, int y) { return Pattern(x, y + 1, 100); }, some, -1, 1, 20));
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

// `samePlaces` false: frames may have been trimmed to what they change, so
// their places and transparency are not compared; what is shown still is.
void ExpectSameShow(const DecodedGif& a, const DecodedGif& b, bool samePlaces = true) {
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
    if (samePlaces) {
      EXPECT_EQ(fa.left, fb.left);
      EXPECT_EQ(fa.top, fb.top);
      EXPECT_EQ(fa.width, fb.width);
      EXPECT_EQ(fa.height, fb.height);
      EXPECT_EQ(fa.hasGce, fb.hasGce);
      EXPECT_EQ(fa.transparent == -1, fb.transparent == -1);
    }
    EXPECT_EQ(fa.delay, fb.delay);
    EXPECT_EQ(fa.disposal, fb.disposal);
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
      // On the global table its indices now code in as few bits as they need: either way may win.
      {"many colours in one small frame", ManyColoursInOneSmallFrame, true, -1},
      {"terminal text, a glyph a frame", TerminalText, true, -1},
      {"photographs with unused entries", PhotographsWithUnusedEntries, false, -1},
      {"large frames", LargeFrames, true, -1},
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
    // Frames read, costed and coded side by side (here in the reverse order)
    // give the same bytes.
    FinishOptions sideBySide;
    sideBySide.forEach = [](size_t count, const std::function<void(size_t)>& task) {
      for (size_t i = count; i-- > 0;) task(i);
    };
    std::vector<uint8_t> reversed;
    ASSERT_TRUE(FinishGif(in, reversed, sideBySide, error)) << error;
    EXPECT_TRUE(reversed == out);
    // Told the images are our own coder's, frames only renumbered are costed
    // (and on their own tables written) without coding: the same size.
    FinishOptions ours = sideBySide;  // images are kept as read only when read side by side
    ours.readByOwnCoder = true;
    std::vector<uint8_t> trusted;
    ASSERT_TRUE(FinishGif(in, trusted, ours, error)) << error;
    EXPECT_EQ(trusted.size(), out.size());
    ExpectSameShow(before, DecodeGif(trusted));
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

// Joining runs. A movie of whole pictures is one GIF of all its frames (what
// a viewer must see) and, split into runs, the GIFs the plug-ins write of it:
// each run's first frame the whole picture (Add Still, which cannot set its
// disposal), every other frame the box that changed (Add Motion).

using Picture = std::vector<int>;  // indices into kEight, top row first

const std::vector<uint32_t> kEight = {0x000000, 0xFFFFFF, 0xE02010, 0x3050D0,
                                      0x20A040, 0xC0C030, 0x9030A0, 0x40C0C0};

// Colours 0..5 in a pattern that codes to more than a few bytes; 6 and 7 free.
Picture Busy(int w, int h) {
  Picture p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.push_back(Pattern(x, y, 6));
  return p;
}

// Pictures of a square of colour 6 moving over the busy picture.
std::vector<Picture> Sliding(int w, int h, int count) {
  std::vector<Picture> pictures;
  for (int i = 0; i < count; ++i) {
    Picture p = Busy(w, h);
    const int x0 = (i * 2) % (w - 3), y0 = (i * 3) % (h - 3);
    for (int y = y0; y < y0 + 3; ++y)
      for (int x = x0; x < x0 + 3; ++x) p[static_cast<size_t>(y * w + x)] = 6;
    pictures.push_back(std::move(p));
  }
  return pictures;
}

bool StartsARun(const std::vector<int>& runs, size_t frame) {
  size_t start = 0;
  for (int n : runs) {
    if (frame == start) return true;
    start += static_cast<size_t>(n);
  }
  return false;
}

// The one GIF of all frames; delays of 100 to 400 ms in turn.
Fixture MovieOf(int w, int h, const std::vector<Picture>& pictures, const std::vector<int>& runs) {
  Fixture fx{w, h, kEight, {}, 0, ""};
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& now = pictures[i];
    const int delay = 100 * static_cast<int>(i % 4 + 1);
    if (StartsARun(runs, i)) {
      fx.frames.push_back(FrameOf(0, 0, w, h, [&](int x, int y) { return now[static_cast<size_t>(y * w + x)]; }, {},
                                  -1, 0, delay));
      continue;
    }
    const Picture& was = pictures[i - 1];
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (now[static_cast<size_t>(y * w + x)] != was[static_cast<size_t>(y * w + x)]) {
          left = std::min(left, x), top = std::min(top, y);
          right = std::max(right, x), bottom = std::max(bottom, y);
        }
    if (left > right) left = top = right = bottom = 0;
    fx.frames.push_back(FrameOf(left, top, right - left + 1, bottom - top + 1,
                                [&](int x, int y) { return now[static_cast<size_t>((y + top) * w + x + left)]; }, {},
                                -1, 1, delay));
  }
  return fx;
}

// The runs of `all` as the plug-ins write them: each a whole GIF, with the
// looping block and the GIF comment, its first frame of disposal 0.
std::vector<std::vector<uint8_t>> RunsOf(const Fixture& all, const std::vector<int>& runs) {
  std::vector<std::vector<uint8_t>> bytes;
  size_t start = 0;
  for (int n : runs) {
    Fixture run = all;
    run.frames.assign(all.frames.begin() + static_cast<std::ptrdiff_t>(start),
                      all.frames.begin() + static_cast<std::ptrdiff_t>(start) + n);
    run.frames.front().disposal = 0;
    bytes.push_back(BytesOf(run));
    start += static_cast<size_t>(n);
  }
  return bytes;
}

std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& runs, const FinishOptions& options) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(FinishGifRuns(runs, out, options, error)) << error;
  return out;
}

size_t LoopBlocks(const std::vector<uint8_t>& gif) {
  const std::string text(gif.begin(), gif.end());
  size_t count = 0;
  for (size_t at = text.find("NETSCAPE2.0"); at != std::string::npos; at = text.find("NETSCAPE2.0", at + 1)) ++count;
  return count;
}

TEST(FinishTest, RunsJoinIntoTheFramesOfAllRunsInOrder) {
  const struct {
    const char* name;
    std::vector<int> runs;
    int width, height;
    int loopCount;
    std::string gifComment;
    bool cellComments;  // a comment on some frames, a run's first among them
    bool ownCoder = false;  // read side by side as our own coder's, large frames undecoded
  } cases[] = {
      {"two runs", {5, 4}, 24, 16, 0, "", false},
      {"three runs, a loop count, comments", {4, 3, 5}, 24, 16, 3, "joined by agif", true},
      {"three runs, the GIF comment alone", {3, 3, 3}, 24, 16, -1, "joined by agif", false},
      {"a comment on a run's first frame, no GIF comment", {3, 4}, 24, 16, 2, "", true},
      {"300 frames", {99, 99, 99, 3}, 12, 8, -1, "", false},
      {"large frames of our own coder", {3, 3}, 640, 420, 0, "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t total = 0;
    for (int n : c.runs) total += static_cast<size_t>(n);
    Fixture all = MovieOf(c.width, c.height, Sliding(c.width, c.height, static_cast<int>(total)), c.runs);
    all.loopCount = c.loopCount;
    all.comment = c.gifComment;
    if (c.cellComments) {
      all.frames[0].comment = "the first cell";
      all.frames[2].comment = "a cell";
      all.frames[static_cast<size_t>(c.runs[0])].comment = "a run's first cell";
    }
    FinishOptions options;
    options.gifComment = c.gifComment;
    if (c.ownCoder) {
      options.readByOwnCoder = true;
      options.forEach = [](size_t count, const std::function<void(size_t)>& task) {
        for (size_t i = count; i-- > 0;) task(i);
      };
    }
    const std::vector<uint8_t> joined = Joined(RunsOf(all, c.runs), options);
    const DecodedGif shown = DecodeGif(joined);
    EXPECT_EQ(shown.frames.size(), total);
    ExpectSameShow(DecodeGif(BytesOf(all)), shown, false);
    EXPECT_EQ(LoopBlocks(joined), c.loopCount == 0 ? 0u : 1u);
  }
}

// A later run's first frame over the screen the runs before it leave.
enum class Trim { ToTheChange, WithHoles, Kept };

TEST(FinishTest, ARunsFirstFrameIsTrimmedToWhatItChanges) {
  constexpr int w = 24, h = 16;
  const std::vector<int> runs = {6, 6};
  const size_t first = 6;  // the second run's first frame
  const struct {
    const char* name;
    std::function<Fixture()> make;
    Trim trim;
  } cases[] = {
      {"a square moved", [&] { return MovieOf(w, h, Sliding(w, h, 12), runs); }, Trim::ToTheChange},
      {"two far pixels changed over a busy picture",
       [&] {
         std::vector<Picture> pictures(12, Busy(w, h));
         for (size_t i = first; i < pictures.size(); ++i) {
           pictures[i][1 * w + 1] = 7;
           pictures[i][(h - 2) * w + w - 2] = 7;
         }
         return MovieOf(w, h, pictures, runs);
       },
       Trim::WithHoles},
      {"nothing changed", [&] { return MovieOf(w, h, std::vector<Picture>(12, Busy(w, h)), runs); }, Trim::ToTheChange},
      {"it paints where a disposal cleared",
       [&] {
         Fixture fx = MovieOf(w, h, Sliding(w, h, 12), runs);
         fx.frames[1].disposal = 2;
         return fx;
       },
       Trim::ToTheChange},
      {"it lets the screen before show through",
       [&] {
         Fixture fx = MovieOf(w, h, Sliding(w, h, 12), runs);
         fx.frames[first].transIdx = 7;
         fx.frames[first].image.pixels[5] = 7;
         return fx;
       },
       Trim::Kept},
      {"the frame before clears its place",
       [&] {
         Fixture fx = MovieOf(w, h, Sliding(w, h, 12), runs);
         fx.frames[first - 1].disposal = 2;
         return fx;
       },
       Trim::Kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture all = c.make();
    const DecodedGif expected = DecodeGif(BytesOf(all));
    const std::vector<uint8_t> joined = Joined(RunsOf(all, runs), FinishOptions{});
    const DecodedGif shown = DecodeGif(joined);
    ExpectSameShow(expected, shown, false);
    ASSERT_EQ(shown.frames.size(), 12u);
    const DecodedFrame& f = shown.frames[first];
    if (c.trim == Trim::Kept) {
      EXPECT_EQ(f.width * f.height, w * h);
      continue;
    }
    // The box of what changes on the screen, one pixel when nothing does.
    const std::vector<uint32_t>& was = expected.composed[first - 1];
    const std::vector<uint32_t>& now = expected.composed[first];
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (was[static_cast<size_t>(y * w + x)] != now[static_cast<size_t>(y * w + x)]) {
          left = std::min(left, x), top = std::min(top, y);
          right = std::max(right, x), bottom = std::max(bottom, y);
        }
    if (left > right) left = top = right = bottom = 0;
    EXPECT_EQ(f.left, left);
    EXPECT_EQ(f.top, top);
    EXPECT_EQ(f.width, right - left + 1);
    EXPECT_EQ(f.height, bottom - top + 1);
    if (c.trim == Trim::WithHoles) {
      EXPECT_NE(f.transparent, -1);
    }
    // Smaller than the one GIF of all frames finished, which keeps the frame whole.
    std::vector<uint8_t> whole;
    std::string error;
    ASSERT_TRUE(FinishGif(BytesOf(all), whole, FinishOptions{}, error)) << error;
    EXPECT_LT(joined.size(), whole.size());
  }
}

// A sprite over transparency: every frame disposes to background, but a
// run's first frame comes from Add Still with disposal 0; the option sets it.
TEST(FinishTest, TheFirstFrameDisposalClearsTheScreenForTheNextFrame) {
  constexpr int w = 20, h = 12, side = 4;
  const std::vector<std::vector<int>> cases = {{5}, {4, 4}, {3, 3, 3}};
  for (const std::vector<int>& runs : cases) {
    SCOPED_TRACE(std::to_string(runs.size()) + " runs");
    Fixture all{w, h, kEight, {}, -1, ""};
    size_t total = 0;
    for (int n : runs) total += static_cast<size_t>(n);
    for (size_t i = 0; i < total; ++i) {
      const int x0 = static_cast<int>(i * 3) % (w - side), y0 = static_cast<int>(i * 2) % (h - side);
      const auto sprite = [i](int x, int y) { return static_cast<int>(x + y + i) % 6; };
      if (StartsARun(runs, i))  // the whole screen, transparent but for the sprite
        all.frames.push_back(FrameOf(0, 0, w, h,
                                     [&](int x, int y) {
                                       const bool in = x >= x0 && x < x0 + side && y >= y0 && y < y0 + side;
                                       return in ? sprite(x - x0, y - y0) : 7;
                                     },
                                     {}, 7, 2, 100));
      else
        all.frames.push_back(FrameOf(x0, y0, side, side, sprite, {}, -1, 2, 100));
    }
    FinishOptions options;
    options.firstFrameDisposal = 2;
    std::vector<uint8_t> joined;
    std::string error;
    const std::vector<std::vector<uint8_t>> bytes = RunsOf(all, runs);
    ASSERT_TRUE(runs.size() == 1 ? FinishGif(bytes.front(), joined, options, error)
                                 : FinishGifRuns(bytes, joined, options, error))
        << error;
    const DecodedGif shown = DecodeGif(joined);
    ExpectSameShow(DecodeGif(BytesOf(all)), shown, false);
    // Each frame shows its sprite alone.
    for (size_t i = 0; i < shown.composed.size(); ++i) {
      const auto painted = std::count_if(shown.composed[i].begin(), shown.composed[i].end(),
                                         [](uint32_t p) { return p != kNoPixel; });
      EXPECT_EQ(painted, side * side) << "frame " << i + 1;
    }
  }
}

TEST(FinishTest, RunsThatCannotBeJoinedAreRefused) {
  const Fixture all = MovieOf(24, 16, Sliding(24, 16, 6), {3, 3});
  std::vector<std::vector<uint8_t>> badRun = RunsOf(all, {3, 3});
  badRun[1].resize(20);
  Fixture other = MovieOf(20, 16, Sliding(20, 16, 3), {3});
  const struct {
    const char* name;
    std::vector<std::vector<uint8_t>> runs;
    const char* error;
  } cases[] = {
      {"no runs", {}, "There are no GIFs to join"},
      {"a run giflib cannot read", badRun, "The GIF could not be read (run 2 of 2)"},
      {"a run of another screen", {RunsOf(all, {3, 3})[0], BytesOf(other)}, "its screen is 20x16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(FinishGifRuns(c.runs, out, FinishOptions{}, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace

// Images coded while costing are kept for the last pass while their bytes
// fit the budget, and coded again after: the same bytes whatever the budget,
// the frames taken in either order.
TEST(FinishTest, ImagesKeptFromCostingAreTheImagesCodedAgain) {
  const std::vector<int> threeRuns = {4, 3, 5};
  const struct {
    const char* name;
    std::vector<std::vector<uint8_t>> runs;
  } sets[] = {
      {"a new colour in each frame", {BytesOf(ANewColourEachFrame())}},
      {"more than 256 colours overall", {BytesOf(MoreThan256Colours())}},
      {"many colours in one small frame", {BytesOf(ManyColoursInOneSmallFrame())}},
      {"terminal text, a glyph a frame", {BytesOf(TerminalText())}},
      {"three runs", RunsOf(MovieOf(24, 16, Sliding(24, 16, 12), threeRuns), threeRuns)},
  };
  // Nothing kept; a few frames' images (they are tens of bytes); all.
  const size_t budgets[] = {0, 60, SIZE_MAX};
  FinishOptions reversed;
  reversed.forEach = [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = count; i-- > 0;) task(i);
  };
  for (const auto& set : sets) {
    SCOPED_TRACE(set.name);
    FinishOptions none;
    none.keptImageBytes = 0;
    const std::vector<uint8_t> codedAgain = Joined(set.runs, none);
    for (size_t budget : budgets)
      for (FinishOptions options : {FinishOptions{}, reversed}) {
        SCOPED_TRACE(budget);
        options.keptImageBytes = budget;
        EXPECT_TRUE(Joined(set.runs, options) == codedAgain);
      }
  }
}

// A GIF that would be no smaller is not written: its size is counted from
// the parts, which must be what the writer writes.
TEST(FinishTest, FrameBytesAreWhatIsWritten) {
  const GifExtension comment{0xFE, {{'a', 'b', 'c'}, std::vector<uint8_t>(255, 'd')}};
  const GifExtension loop{0xFF, {{'N', 'E', 'T'}, {1, 0, 0}}};
  const struct {
    const char* name;
    std::vector<GifExtension> before;
    bool control;
    size_t localColors;  // 0: on the global table
    size_t coded;
  } rows[] = {
      {"on the global table, nothing before", {}, false, 0, 40},
      {"a graphic control", {}, true, 0, 40},
      {"a table of its own of 3 colours", {}, true, 3, 40},
      {"a table of its own of 200 colours", {}, false, 200, 1000},
      {"a comment of two sub-blocks and a looping block", {comment, loop}, true, 5, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GifRecordFrame f;
    f.before = row.before;
    f.hasControl = row.control;
    f.width = f.height = 4;
    FinishedFrame finished;
    finished.local = row.localColors > 0;
    finished.localColors.assign(row.localColors, 0x102030);
    finished.coded.assign(row.coded, 0x55);
    std::vector<uint8_t> out;
    WriteFrame(f, finished, out);
    EXPECT_EQ(FrameBytes(f, finished), out.size());
    out.clear();
    WriteExtensions(row.before, out);
    EXPECT_EQ(ExtensionsBytes(row.before), out.size());
  }
}

// The indices read from the code stream are the pixels' own, for images our
// coder writes: few and many colours, runs, table clears; a stream cut short
// or not of the image's size is not trusted.
TEST(FinishTest, UsedIndicesAreReadFromTheCodes) {
  const struct {
    const char* name;
    int codeSize;
    size_t count;
    std::function<uint8_t(size_t)> pixel;
  } cases[] = {
      {"one colour", 2, 300, [](size_t) { return uint8_t{1}; }},
      {"three of four", 2, 5000, [](size_t i) { return uint8_t(i * 7 % 5 == 0 ? 3 : i % 3 == 0 ? 0 : 1); }},
      {"runs of 16 colours", 4, 40000, [](size_t i) { return uint8_t((i / 37) % 16); }},
      {"17 colours, noise", 5, 30000, [](size_t i) { return uint8_t((i * 2654435761u >> 13) % 17); }},
      {"200 of 256, clears", 8, 300000, [](size_t i) { return uint8_t((i * 2654435761u >> 11) % 200 + 3); }},
      {"every index, runs and noise", 8, 120000,
       [](size_t i) { return uint8_t(i % 1000 < 500 ? (i / 500) % 256 : (i * 40503u >> 5) & 255); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels(c.count);
    std::vector<bool> truth(256, false);
    for (size_t i = 0; i < c.count; ++i) truth[pixels[i] = c.pixel(i)] = true;
    std::vector<uint8_t> coded;
    LzwCompress(c.codeSize + 1, coded, pixels.data(), pixels.size());
    std::vector<bool> used;
    ASSERT_TRUE(UsedIndicesOf(c.codeSize, coded, c.count, used));
    EXPECT_EQ(used, truth);
    EXPECT_FALSE(UsedIndicesOf(c.codeSize, coded, c.count + 1, used));
    EXPECT_FALSE(UsedIndicesOf(c.codeSize, coded, c.count - 1, used));
    std::vector<uint8_t> cut(coded.begin(), coded.begin() + std::ptrdiff_t(coded.size() / 2));
    EXPECT_FALSE(UsedIndicesOf(c.codeSize, cut, c.count, used));
  }
}
