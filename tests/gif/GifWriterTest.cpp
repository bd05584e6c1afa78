/*
 * Checks the GIF writer both by its exact bytes and by what a decoder makes of them. Small
 * builders produce colour tables, seeded random frames and whole animations; Write then runs the
 * writer into memory and keeps its result, bytes and stderr text together. The tests index those
 * bytes by fixed offsets, 13 for the header and screen descriptor and 768 for a full global table,
 * so a default animation must have neither loop block nor comment. Further tests make the stream
 * fail, and the last ones compare random animations coded in two ways and after decoding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gif/GifWriter.h"
#include "tests/support/GifDecode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A table whose entries are all different, so a table written from the wrong
// plane or entry shows.
ColorTable DistinctTable(int salt) {
  ColorTable t{};
  for (int i = 0; i < 256; ++i) {
    // Values wrap at 256. With salt 3, entry 10 is red 13, green 245, blue 73, so a swapped plane,
    // a shifted entry or another frame's table gives different bytes.
    TableRed(t, i) = static_cast<uint8_t>(i + salt);
    TableGreen(t, i) = static_cast<uint8_t>(255 - i);
    TableBlue(t, i) = static_cast<uint8_t>(i * 7 + salt);
  }
  return t;
}

// Turns the first entries of the planar table, 256 bytes each of red, green and blue, into the
// red-green-blue triples a GIF stores. The count must not exceed 256, or reading would run into
// the next plane.
Bytes Rgb(const ColorTable& t, int entries) {
  Bytes out;
  for (int i = 0; i < entries; ++i) {
    out.push_back(t[static_cast<size_t>(i)]);
    out.push_back(t[256 + static_cast<size_t>(i)]);
    out.push_back(t[512 + static_cast<size_t>(i)]);
  }
  return out;
}

// Fills the frame with values from 0 to maxPixel inclusive; maxPixel must be 0 to 255. The seed
// fixes the pixels and also salts the colour table, so frames with different seeds can be told
// apart by either.
GifFrame MakeFrame(int w, int h, int maxPixel, uint32_t seed) {
  GifFrame f;
  // The frame and its image each carry a size, and both are set together so they agree.
  f.w = f.image.w = w;
  f.h = f.image.h = h;
  std::mt19937 rng(seed);
  f.image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (auto& p : f.image.pixels) p = static_cast<uint8_t>(rng() % static_cast<uint32_t>(maxPixel + 1));
  f.image.colorTable = DistinctTable(static_cast<int>(seed));
  return f;
}

// An animation with the arguments of one writer call. The defaults give a 256-entry global table,
// no loop block and no comment.
struct Gif {
  std::vector<GifFrame> frames;
  int loopCount = 0;
  int width = 16, height = 8;
  ColorTable table = DistinctTable(3);
  int globalColors = 255;
  // Not owned: the string it points to must live until the last Write that uses it.
  const char* comment = nullptr;
};

struct Written {
  GifWriteError result;
  Bytes bytes;
  std::string err;
};

// Captures stderr around the call, because the writer reports there. GoogleTest allows one such
// capture at a time, so a test that calls Write must not have its own open.
Written Write(const Gif& g) {
  Written w{};
  testing::internal::CaptureStderr();
  w.bytes = CaptureStream([&](FILE* f) {
    w.result = WriteAnimGIF(f, g.frames.data(), g.loopCount, static_cast<int>(g.frames.size()), g.width, g.height,
                            g.table, g.globalColors, g.comment);
  });
  w.err = testing::internal::GetCapturedStderr();
  return w;
}

// The pixels are only 0 and 1, so the frame fits even the smallest code size and can be combined
// with different table sizes.
Gif OneFrame(int globalColors = 255) {
  Gif g;
  g.globalColors = globalColors;
  g.frames.push_back(MakeFrame(16, 8, 1, 9));
  return g;
}

Bytes Slice(const Bytes& b, size_t at, size_t n) {
  // A range past the end gives an empty result, so the comparison fails with a readable message
  // instead of reading outside the buffer.
  if (at + n > b.size()) return {};
  return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// The application block by which GIF decoders learn the repeat count: an 11-byte name, a sub-block
// of three bytes holding the id 1 and the count with its low byte first, then the terminator.
Bytes Netscape(uint8_t lo, uint8_t hi) {
  Bytes b = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, lo, hi, 0x00};
  return b;
}

TEST(WriteAnimGIF, WritesTheExampleHeaderAndGlobalTable) {
  Gif g;
  g.width = 100;
  g.height = 50;
  g.globalColors = 255;
  g.frames.push_back(MakeFrame(100, 50, 254, 1));
  g.frames[0].transIdx = 7;
  const Written w = Write(g);
  ASSERT_EQ(w.result, GifWriteError::None);
  // After the signature come 100 and 50 as 16-bit values with the low byte first. 0xF7 combines
  // the global table flag, colour resolution 7 (meaning 8 bits), no sort flag and size 7 (meaning
  // 256 entries). The next 7 is the background, taken from the first frame's transparent index.
  EXPECT_EQ(Slice(w.bytes, 0, 13), (Bytes{0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x64, 0x00, 0x32, 0x00, 0xF7, 0x07, 0x00}));
  // A count of 255 still gives all 256 entries, since table sizes are powers of two.
  EXPECT_EQ(Slice(w.bytes, 13, 768), Rgb(g.table, 256));
  EXPECT_EQ(w.bytes.back(), 0x3B);
  EXPECT_EQ(w.err, "WrGIF: pic=0, w,h=100x50, numcols=255, Bits8,Cmap=256\n");

  const DecodedGif d = DecodeGif(w.bytes);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.width, 100);
  EXPECT_EQ(d.height, 50);
  EXPECT_EQ(d.background, 7);
  EXPECT_EQ(d.colorResolution, 8);
  EXPECT_FALSE(d.globalSorted);
  EXPECT_EQ(d.globalTable, Rgb(g.table, 256));
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.frames[0].pixels, g.frames[0].image.pixels);
  EXPECT_EQ(d.frames[0].transparent, 7);
}

TEST(WriteAnimGIF, SizesTheGlobalTableFromItsColourCount) {
  struct Case {
    int numCols, bits, codeSize;
  };
  // The count is sized as if it were the highest index: 3 takes 2 bits and gives 4 entries, while
  // 4 takes 3 bits and gives 8. The bits stay within 1 to 8, and the code size is the same number
  // but never below 2, the smallest that GIF allows.
  const Case cases[] = {{0, 1, 2}, {1, 1, 2}, {2, 2, 2}, {3, 2, 2}, {4, 3, 3}, {15, 4, 4},
                        {16, 5, 5}, {127, 7, 7}, {128, 8, 8}, {255, 8, 8}, {256, 8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("numCols " + std::to_string(c.numCols));
    Gif g;
    g.globalColors = c.numCols;
    // The pixels use the whole code size, even where the table is smaller: for a count of 1 they
    // reach 3 while the table has two entries.
    g.frames.push_back(MakeFrame(16, 8, (1 << c.codeSize) - 1, 5));  // no local table: the global one
    const Written w = Write(g);
    ASSERT_EQ(w.result, GifWriteError::None);
    const size_t entries = size_t{1} << c.bits;
    // 0xF0 is the table flag plus colour resolution 7; the low three bits hold the table bits less
    // one.
    EXPECT_EQ(w.bytes.at(10), 0xF0 | (c.bits - 1));
    EXPECT_EQ(Slice(w.bytes, 13, 3 * entries), Rgb(g.table, static_cast<int>(entries)));
    // With no loop block or comment, the control extension follows the table directly. It takes 8
    // bytes, the image descriptor 10, so the descriptor's packed byte is at 17 and the code size
    // at 18.
    const size_t gce = 13 + 3 * entries;
    EXPECT_EQ(w.bytes.at(gce), 0x21);
    EXPECT_EQ(w.bytes.at(gce + 8), 0x2C);
    EXPECT_EQ(w.bytes.at(gce + 17), 0x00);  // no local table
    EXPECT_EQ(w.bytes.at(gce + 18), c.codeSize);
    const std::string line = "Bits" + std::to_string(c.bits) + ",Cmap=" + std::to_string(entries) + "\n";
    EXPECT_NE(w.err.find(line), std::string::npos) << w.err;

    const DecodedGif d = DecodeGif(w.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.globalColors, static_cast<int>(entries));
    EXPECT_EQ(d.frames.at(0).pixels, g.frames[0].image.pixels);
  }
}

TEST(WriteAnimGIF, SizesTheLocalTableWithRoomForTheTransparentIndex) {
  struct Case {
    int numCols, transIdx, lb, codeSize;
  };
  // Here the count is a true number of entries, plus one when there is a transparent index: 16
  // colours fit 4 bits, but 16 with transparency need 17 entries and so 5 bits. One colour with
  // transparency makes two and stays at 1 bit; 256 with transparency is held at 8.
  const Case cases[] = {{16, -1, 4, 4}, {16, 3, 5, 5}, {1, -1, 1, 2}, {1, 0, 1, 2},
                        {2, 1, 2, 2},   {255, 0, 8, 8}, {256, 9, 8, 8}, {100, -1, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE("numCols " + std::to_string(c.numCols) + " transIdx " + std::to_string(c.transIdx));
    Gif g = OneFrame(255);
    g.frames[0] = MakeFrame(16, 8, std::min(c.numCols, 256) - 1, 6);
    GifFrame& f = g.frames[0];
    f.hasLocalTable = true;
    f.localColors = c.numCols;
    f.transIdx = c.transIdx;
    const Written w = Write(g);
    ASSERT_EQ(w.result, GifWriteError::None);
    // Header, full global table and control extension come before the descriptor. The local table
    // starts 10 bytes further on, and the code size follows the table.
    const size_t desc = 13 + 768 + 8;
    ASSERT_EQ(w.bytes.at(desc), 0x2C);
    // 0x80 marks a local table; interlace and sort flags must stay clear.
    EXPECT_EQ(w.bytes.at(desc + 9), 0x80 | (c.lb - 1));
    const size_t entries = size_t{1} << c.lb;
    EXPECT_EQ(Slice(w.bytes, desc + 10, 3 * entries), Rgb(f.image.colorTable, static_cast<int>(entries)));
    EXPECT_EQ(w.bytes.at(desc + 10 + 3 * entries), c.codeSize);

    const DecodedGif d = DecodeGif(w.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    const DecodedFrame& df = d.frames.at(0);
    EXPECT_EQ(df.localColors, static_cast<int>(entries));
    EXPECT_EQ(df.localTable, Rgb(f.image.colorTable, static_cast<int>(entries)));
    EXPECT_EQ(df.pixels, f.image.pixels);
    EXPECT_FALSE(df.interlaced);
  }
}

TEST(WriteAnimGIF, WritesTheLoopingBlockOnlyWhenAsked) {
  struct Case {
    int loopCount;
    bool block;
    uint8_t lo, hi;
    int decoded;
  };
  // Zero writes no block, which the decoder reports as -1. A loop count of -1 means forever,
  // stored as 0. Other counts are stored as they are, low byte first: 300 is 0x012C, so 2C 01.
  const Case cases[] = {{0, false, 0, 0, -1}, {1, true, 1, 0, 1}, {-1, true, 0, 0, 0},
                        {65535, true, 0xFF, 0xFF, 65535}, {300, true, 0x2C, 0x01, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE("loopCount " + std::to_string(c.loopCount));
    Gif g = OneFrame();
    g.loopCount = c.loopCount;
    const Written w = Write(g);
    ASSERT_EQ(w.result, GifWriteError::None);
    const size_t after = 13 + 768;
    if (c.block) {
      EXPECT_EQ(Slice(w.bytes, after, 19), Netscape(c.lo, c.hi));
    } else {
      // Without the block, the next bytes must already be the first frame's control extension.
      EXPECT_EQ(Slice(w.bytes, after, 3), (Bytes{0x21, 0xF9, 0x04}));  // straight to the first frame
    }
    const DecodedGif d = DecodeGif(w.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.loopCount, c.decoded);
  }
}

TEST(WriteAnimGIF, WritesTheGraphicControlExtension) {
  struct Case {
    int delay, transIdx, disposal;
    Bytes gce;
  };
  // The packed byte is the disposal times 4, plus 1 when there is a transparent index: disposal 3
  // with index 200 gives 0x0D. Delays are divided by 10 and cut, so 9 becomes 0 and 655350 just
  // fills the two bytes as 65535. Index 0 must still set the flag, which -1 must not.
  const Case cases[] = {
      {1005, -1, 0, {0x21, 0xF9, 0x04, 0x00, 0x64, 0x00, 0x00, 0x00}},    // hundredths, truncated
      {655350, -1, 1, {0x21, 0xF9, 0x04, 0x04, 0xFF, 0xFF, 0x00, 0x00}},
      {9, -1, 2, {0x21, 0xF9, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
      {250, 0, 2, {0x21, 0xF9, 0x04, 0x09, 0x19, 0x00, 0x00, 0x00}},      // flag set, index 0
      {70, 200, 3, {0x21, 0xF9, 0x04, 0x0D, 0x07, 0x00, 0xC8, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delay) + " transIdx " + std::to_string(c.transIdx));
    Gif g = OneFrame();
    g.frames.push_back(MakeFrame(4, 4, 3, 2));  // the second frame's block carries the case
    GifFrame& f = g.frames[1];
    f.x = 3;
    f.y = 2;
    f.delay = c.delay;
    f.transIdx = c.transIdx;
    f.disposal = c.disposal;
    const Written w = Write(g);
    ASSERT_EQ(w.result, GifWriteError::None);
    const DecodedGif d = DecodeGif(w.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.frames.size(), 2u);
    const DecodedFrame& df = d.frames[1];
    EXPECT_EQ(df.delay, c.delay / 10);
    EXPECT_EQ(df.disposal, c.disposal);
    EXPECT_EQ(df.transparent, c.transIdx);
    // The block sits right before the frame's image descriptor 2C 03 00 02 00.
    const Bytes desc = {0x2C, 0x03, 0x00, 0x02, 0x00, 0x04, 0x00, 0x04, 0x00};
    // The length of the first frame's compressed data is not known here, so the second frame is
    // found by its descriptor. The search starts behind the global table, whose bytes could
    // otherwise match.
    auto at = std::search(w.bytes.begin() + 13 + 768, w.bytes.end(), desc.begin(), desc.end());
    ASSERT_NE(at, w.bytes.end());
    EXPECT_EQ(Bytes(at - 8, at), c.gce);
  }
}

TEST(WriteAnimGIF, CutsCommentsIntoSubBlocksOf255) {
  const std::string long300(300, 'c');
  Gif g = OneFrame();
  g.comment = long300.c_str();
  g.frames.push_back(MakeFrame(4, 4, 3, 2));
  g.frames[1].comment = "frame two";
  g.frames.push_back(MakeFrame(4, 4, 3, 3));  // empty comment: no extension
  Written w = Write(g);
  ASSERT_EQ(w.result, GifWriteError::None);

  // 300 characters become sub-blocks of 255 and 45, each led by its length, and a zero byte ends
  // the extension.
  Bytes expected = {0x21, 0xFE, 0xFF};
  expected.insert(expected.end(), 255, 'c');
  expected.push_back(45);
  expected.insert(expected.end(), 45, 'c');
  expected.push_back(0x00);
  EXPECT_EQ(Slice(w.bytes, 13 + 768, expected.size()), expected);
  // The first frame's control extension must follow at once, showing that the terminator was
  // written exactly once.
  EXPECT_EQ(w.bytes.at(13 + 768 + expected.size()), 0x21);
  EXPECT_EQ(w.bytes.at(13 + 768 + expected.size() + 1), 0xF9);

  DecodedGif d = DecodeGif(w.bytes);
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.frames.size(), 3u);
  // The global comment is written before the first frame, so the decoder lists it with that
  // frame's comments.
  EXPECT_EQ(d.frames[0].comments, std::vector<std::string>{long300});
  EXPECT_EQ(d.frames[1].comments, std::vector<std::string>{"frame two"});
  EXPECT_TRUE(d.frames[2].comments.empty());

  // An empty global comment writes nothing either.
  g.comment = "";
  w = Write(g);
  EXPECT_EQ(Slice(w.bytes, 13 + 768, 2), (Bytes{0x21, 0xF9}));
}

TEST(WriteAnimGIF, FrameWithoutLocalTableUsesTheGlobalCodeSize) {
  // The first frame's small local table must not influence the second frame. If its code size of 2
  // carried over, the second frame's pixels, which go up to 255, could not be coded.
  Gif g = OneFrame(255);
  g.frames[0] = MakeFrame(8, 8, 3, 4);
  g.frames[0].hasLocalTable = true;
  g.frames[0].localColors = 4;  // lb 2, code size 2
  g.frames.push_back(MakeFrame(8, 8, 255, 5));
  const Written w = Write(g);
  ASSERT_EQ(w.result, GifWriteError::None);
  const DecodedGif d = DecodeGif(w.bytes);
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.frames.size(), 2u);
  EXPECT_EQ(d.frames[0].localColors, 4);
  EXPECT_EQ(d.frames[1].localColors, 0);
  EXPECT_EQ(d.frames[1].pixels, g.frames[1].image.pixels);
  // Second frame's descriptor: packed 00, then code size 8.
  const Bytes desc = {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0x00, 0x08};
  // The start skips the first frame's control extension, its descriptor and its local table of
  // four entries (12 bytes), so the match can only come from later in the stream.
  EXPECT_EQ(std::search(w.bytes.begin() + 13 + 768 + 8 + 10 + 12, w.bytes.end(), desc.begin(), desc.end()) ==
                w.bytes.end(),
            false);
}

// A missing stream must be refused before anything is written, with the same failure visible on
// stderr, in the result and in its text.
TEST(WriteAnimGIF, RefusesANullStream) {
  Gif g = OneFrame();
  testing::internal::CaptureStderr();
  const GifWriteError result = WriteAnimGIF(nullptr, g.frames.data(), 0, 1, 16, 8, g.table, 255, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WriteGIF: file not open for writing\n");
  EXPECT_EQ(result, GifWriteError::FileNotOpen);
  EXPECT_STREQ(GifWriteErrorText(result), "Could not open file for writing");
}

// Everything sits in the stream's buffer until the end; a full disk must
// still be reported.
TEST(WriteAnimGIF, ReportsAFullDisk) {
  // The small image fits in the stream's buffer, so its failure shows only when the buffer is
  // flushed. The 600x600 one has 360000 random pixels and overflows the buffer while the frame is
  // being written.
  for (int side : {4, 600}) {
    SCOPED_TRACE(side);
    Gif g;
    g.width = g.height = side;
    g.frames.push_back(MakeFrame(side, side, 255, 8));
    // On Linux this device can be opened for writing, but writes to it fail as on a full disk.
    FILE* f = fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    const GifWriteError result = WriteAnimGIF(f, g.frames.data(), 0, 1, side, side, g.table, 255, nullptr);
    testing::internal::GetCapturedStderr();
    // Closed only after the writer has returned, so the error checked below must have been found
    // by the writer itself, not by fclose.
    fclose(f);
    EXPECT_EQ(result, GifWriteError::Io);
    EXPECT_STREQ(GifWriteErrorText(result), "File i/o error");
  }
}

// A stream that takes `room` bytes and refuses the rest, like a disk that
// fills up part-way.
struct LimitedSink {
  size_t room;
  // Bytes accepted so far; a refused block leaves it unchanged.
  size_t taken = 0;
};

// Takes a block whole or not at all: with room 10 and 8 taken, a block of 3 is refused although 2
// bytes would still fit.
ssize_t LimitedWrite(void* cookie, const char*, size_t n) {
  auto* sink = static_cast<LimitedSink*>(cookie);
  if (sink->taken + n > sink->room) return -1;
  sink->taken += n;
  return static_cast<ssize_t>(n);
}

// Only the trailer is still buffered when the images are done; losing it must
// be reported too.
TEST(WriteAnimGIF, ReportsADiskThatFillsUpAtTheLastByte) {
  Gif g = OneFrame();
  // A successful run gives the exact length. One byte less must fail and the exact length must
  // succeed, so the failure can only come from the last byte.
  const size_t size = Write(g).bytes.size();
  for (size_t room : {size - 1, size}) {
    SCOPED_TRACE(room);
    LimitedSink sink{room};
    // The stream keeps a pointer to the sink, so it is closed before the sink goes out of scope at
    // the end of each pass.
    FILE* f = fopencookie(&sink, "wb", cookie_io_functions_t{nullptr, LimitedWrite, nullptr, nullptr});
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    const GifWriteError result =
        WriteAnimGIF(f, g.frames.data(), 0, 1, g.width, g.height, g.table, g.globalColors, nullptr);
    testing::internal::GetCapturedStderr();
    fclose(f);
    EXPECT_EQ(result, room < size ? GifWriteError::Io : GifWriteError::None);
  }
}

// Random animations: whatever goes in comes back out of giflib.
// Frames coded ahead (as the assembly does on its worker threads, into a room
// reserved beforehand or not) give the stream that coding them in the writer
// gives, byte for byte: local and global tables, code sizes from 2 to 8 bits,
// transparent indices, frames short of pixels, pixels past the code size, and
// images whose code stream outgrows its room of a byte a pixel.
TEST(WriteAnimGIF, FramesCodedAheadGiveTheSameStream) {
  std::mt19937 rng(91);
  // Gives a value from lo to hi, both included; hi must not be below lo. The fixed generator seed
  // repeats the same animations on each run.
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Gif g;
    g.width = pick(1, 300);
    g.height = pick(1, 200);
    // Colour counts on both sides of each table size.
    const int counts[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 63, 64, 127, 128, 255, 256, 5, 100, 200};
    g.globalColors = counts[round];
    // The highest pixel a frame on the global table may use. A count of 0 would give -1 and is
    // raised to 0, which MakeFrame needs.
    const int globalMax = std::max(0, std::min(g.globalColors, 256) - 1);
    for (int i = 0; i < 5; ++i) {
      const int w = pick(1, g.width), h = pick(1, g.height);
      const bool local = pick(0, 1) == 1;
      const int localCols = pick(1, 256);
      GifFrame f = MakeFrame(w, h, local ? localCols - 1 : globalMax, rng());
      f.hasLocalTable = local;
      f.localColors = localCols;
      f.transIdx = pick(0, 2) == 0 ? -1 : 0;
      // A 1x1 frame loses its only pixel here, which is why the next line tests for an empty
      // buffer before changing the first one.
      if (pick(0, 4) == 0) f.image.pixels.resize(f.image.pixels.size() / 2);  // short of pixels
      if (pick(0, 4) == 0 && !f.image.pixels.empty()) f.image.pixels[0] = 255;  // past the code size
      g.frames.push_back(std::move(f));
    }
    const Written plain = Write(g);
    ASSERT_EQ(plain.result, GifWriteError::None);
    for (bool reserved : {true, false}) {
      // Coding ahead empties the pixel buffers, so each variant works on a fresh copy and leaves
      // the frames of g intact for the next.
      Gif ahead = g;
      for (GifFrame& f : ahead.frames) {
        if (reserved) ReserveGifFrameCode(f);
        // The global count is needed because a frame without a local table takes its code size
        // from it. It must be the same count the writer gets later, or the two streams would
        // differ.
        CodeGifFrameImage(f, ahead.globalColors);
        ASSERT_TRUE(f.coded);
        // Once coded, the frame no longer holds its pixels, so the writer can only be using the
        // code made beforehand.
        ASSERT_TRUE(f.image.pixels.empty());
      }
      const Written coded = Write(ahead);
      ASSERT_EQ(coded.result, GifWriteError::None);
      EXPECT_EQ(coded.bytes, plain.bytes) << (reserved ? "into a reserved room" : "into an empty buffer");
    }
  }
}

TEST(WriteAnimGIF, RandomAnimationsDecodeToWhatWasWritten) {
  std::mt19937 rng(77);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Gif g;
    g.width = pick(1, 300);
    g.height = pick(1, 200);
    g.globalColors = pick(0, 256);
    // Covers no block, endless, once and a random larger count. The random count is drawn each
    // round even when another entry is chosen.
    const int loops[] = {0, -1, 1, pick(2, 65535)};
    g.loopCount = loops[pick(0, 3)];
    // Up to 600 characters, so the comment may be absent or need as many as three sub-blocks. The
    // string is declared in the round's scope because g keeps only a pointer to it.
    const std::string global(static_cast<size_t>(pick(0, 600)), static_cast<char>('a' + round % 26));
    g.comment = global.c_str();
    const int globalMax = std::max(0, std::min(g.globalColors, 256) - 1);
    const int frames = pick(1, 6);
    for (int i = 0; i < frames; ++i) {
      const int w = pick(1, g.width), h = pick(1, g.height);
      const bool local = pick(0, 1) == 1;
      const int localCols = pick(1, 256);
      GifFrame f = MakeFrame(w, h, local ? localCols - 1 : globalMax, rng());
      // The offset is limited by the space left beside the frame, so a frame never leaves the
      // screen; a full-width frame can only be at 0.
      f.x = pick(0, g.width - w);
      f.y = pick(0, g.height - h);
      f.hasLocalTable = local;
      f.localColors = localCols;
      f.delay = pick(0, 655350);
      f.disposal = pick(0, 3);
      // No transparency in about a third of the frames, otherwise an index within the colours that
      // the frame's pixels may use.
      f.transIdx = pick(0, 2) == 0 ? -1 : pick(0, local ? localCols - 1 : globalMax);
      if (pick(0, 2) == 0) f.comment = "cell " + std::to_string(i) + std::string(static_cast<size_t>(pick(0, 400)), 'z');
      g.frames.push_back(std::move(f));
    }
    const Written w = Write(g);
    ASSERT_EQ(w.result, GifWriteError::None);
    const DecodedGif d = DecodeGif(w.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.width, g.width);
    EXPECT_EQ(d.height, g.height);
    // The background comes from the first frame alone, and is 0 when that frame has no transparent
    // index.
    EXPECT_EQ(d.background, g.frames[0].transIdx == -1 ? 0 : g.frames[0].transIdx);
    // Maps the request to the decoder's terms: 0 becomes -1 for no block, -1 becomes 0 for
    // endless, and other counts stay the same.
    EXPECT_EQ(d.loopCount, g.loopCount == 0 ? -1 : (g.loopCount == -1 ? 0 : g.loopCount));
    ASSERT_EQ(d.frames.size(), g.frames.size());
    for (size_t i = 0; i < g.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const GifFrame& f = g.frames[i];
      const DecodedFrame& df = d.frames[i];
      EXPECT_EQ(df.left, f.x);
      EXPECT_EQ(df.top, f.y);
      EXPECT_EQ(df.width, f.w);
      EXPECT_EQ(df.height, f.h);
      EXPECT_FALSE(df.interlaced);
      EXPECT_TRUE(df.hasGce);
      EXPECT_EQ(df.delay, f.delay / 10);
      EXPECT_EQ(df.disposal, f.disposal);
      EXPECT_EQ(df.transparent, f.transIdx);
      EXPECT_EQ(df.localColors != 0, f.hasLocalTable);
      EXPECT_EQ(df.pixels, f.image.pixels);
      std::vector<std::string> comments;
      // The first frame may carry two comments, and the global one must come first because it is
      // written ahead of the frames.
      if (i == 0 && !global.empty()) comments.push_back(global);
      if (!f.comment.empty()) comments.push_back(f.comment);
      EXPECT_EQ(df.comments, comments);
    }
  }
}

}  // namespace
