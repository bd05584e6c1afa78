#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gif/Lzw.h"
#include "tests/gif/LzwReference.h"
#include "tests/support/GifDecode.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Compressor = void (*)(int, FILE*, const uint8_t*, size_t);

Bytes Compress(Compressor fn, int initBits, const Bytes& pixels) {
  return CaptureStream([&](FILE* f) { fn(initBits, f, pixels.data(), pixels.size()); });
}

// Sizes of the sub-blocks; fails unless the chain covers the data exactly.
std::vector<int> SubBlockSizes(const Bytes& data) {
  std::vector<int> sizes;
  size_t pos = 0;
  while (pos < data.size()) {
    sizes.push_back(data[pos]);
    pos += 1 + data[pos];
  }
  EXPECT_EQ(pos, data.size()) << "sub-block chain overruns the data";
  return sizes;
}

size_t PayloadBytes(const Bytes& data) {
  size_t n = 0;
  for (int s : SubBlockSizes(data)) n += static_cast<size_t>(s);
  return n;
}

Bytes RandomPixels(size_t n, int alphabet, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, alphabet - 1);
  Bytes p(n);
  for (auto& v : p) v = static_cast<uint8_t>(d(rng));
  return p;
}

Bytes RunPixels(size_t n, int alphabet, int maxRun, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(0, alphabet - 1), run(1, maxRun);
  Bytes p;
  while (p.size() < n) p.insert(p.end(), static_cast<size_t>(run(rng)), static_cast<uint8_t>(value(rng)));
  p.resize(n);
  return p;
}

Bytes PatternPixels(size_t n, int alphabet, int period) {
  Bytes p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((i % static_cast<size_t>(period)) % static_cast<size_t>(alphabet));
  return p;
}

// A gradient of 2-D image rows with a little noise: many distinct pairs.
Bytes GradientPixels(int w, int h, int alphabet, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes p(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(((x + 2 * y) / 7 + static_cast<int>(rng() % 3)) % alphabet);
  return p;
}

TEST(LzwCompress, ProducesTheKnownVectors) {
  struct Case {
    Bytes pixels;
    Bytes expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0x02, 0x84, 0x51}},  // codes 4 0 6 0 at 3 bits, end code 5 at 4 bits
      {{1}, {0x02, 0x4C, 0x01}},          // codes 4 1 5 at 3 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compress(LzwCompress, 3, c.pixels), c.expected);
    EXPECT_EQ(Compress(LzwCompressReference, 3, c.pixels), c.expected);
  }
}

// A frame without pixels still gets a well-formed stream: clear and end codes,
// for few colours and for many (which are coded apart).
TEST(LzwCompress, CodesAnEmptyImageAsClearAndEnd) {
  EXPECT_EQ(Compress(LzwCompress, 3, {}), (Bytes{0x01, 0x2C}));
  EXPECT_EQ(Compress(LzwCompress, 9, {}), (Bytes{0x03, 0x00, 0x03, 0x02}));  // 256 and 257 at 9 bits
}

// The fast dictionaries must give the hashed compressor's bytes on every kind
// of input, including ones that fill the 4096-code table many times over.
TEST(LzwCompress, MatchesTheHashedCompressorByteForByte) {
  struct Case {
    std::string name;
    int initBits;
    Bytes pixels;
  };
  std::vector<Case> cases;
  uint32_t seed = 1;
  for (int w0 = 3; w0 <= 9; ++w0) {
    const int alphabet = 1 << (w0 - 1);
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{1000}, size_t{70000}})
      cases.push_back({"random n=" + std::to_string(n), w0, RandomPixels(n, alphabet, seed++)});
    cases.push_back({"runs", w0, RunPixels(200000, alphabet, 40, seed++)});
    cases.push_back({"long runs", w0, RunPixels(1500000, alphabet, 2000, seed++)});
    cases.push_back({"pattern", w0, PatternPixels(150000, alphabet, 37)});
    cases.push_back({"gradient", w0, GradientPixels(640, 300, alphabet, seed++)});
    cases.push_back({"one value", w0, Bytes(1 << 20, static_cast<uint8_t>(alphabet - 1))});
  }
  // Minimum code size 1: the width grows right after the first clear code.
  cases.push_back({"code size 1", 2, RandomPixels(30000, 2, seed++)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " w0=" + std::to_string(c.initBits));
    const Bytes ours = Compress(LzwCompress, c.initBits, c.pixels);
    const Bytes reference = Compress(LzwCompressReference, c.initBits, c.pixels);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(ours, reference);
  }
}

// Data of 254 bytes is one full sub-block; 255 spill one byte into a second;
// a multiple of 254 never ends with an empty block.
TEST(LzwCompress, CutsSubBlocksAt254) {
  struct Target {
    size_t payload;
    std::vector<int> blocks;
  };
  const Target targets[] = {{253, {253}}, {254, {254}}, {255, {254, 1}}, {508, {254, 254}}, {509, {254, 254, 1}}};
  for (const Target& t : targets) {
    SCOPED_TRACE("payload " + std::to_string(t.payload));
    // Growing noise input by one pixel adds at most two bytes; search the
    // lengths of a few sequences for one that hits the payload exactly.
    bool hit = false;
    for (uint32_t seed = 0; seed < 20 && !hit; ++seed) {
      const int w0 = 3 + static_cast<int>(seed % 3);
      const Bytes all = RandomPixels(3000, 1 << (w0 - 1), 100 + seed);
      for (size_t n = 1; n <= all.size(); ++n) {
        const Bytes pixels(all.begin(), all.begin() + static_cast<long>(n));
        const Bytes data = Compress(LzwCompress, w0, pixels);
        const size_t payload = PayloadBytes(data);
        if (payload > t.payload) break;
        if (payload == t.payload) {
          EXPECT_EQ(SubBlockSizes(data), t.blocks);
          EXPECT_EQ(data, Compress(LzwCompressReference, w0, pixels));
          hit = true;
          break;
        }
      }
    }
    EXPECT_TRUE(hit);
  }
}

TEST(LzwCompress, NeverWritesAnEmptyOrOversizedSubBlock) {
  for (int w0 : {3, 5, 9}) {
    const Bytes data = Compress(LzwCompress, w0, RandomPixels(100000, 1 << (w0 - 1), 7));
    const std::vector<int> sizes = SubBlockSizes(data);
    ASSERT_GT(sizes.size(), 1u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 254);
    EXPECT_GE(sizes.back(), 1);
    EXPECT_LE(sizes.back(), 254);
  }
}

// Pixels beyond the promised range give a meaningless image but must not
// upset the dictionary: a well-formed sub-block chain comes out.
TEST(LzwCompress, OutOfRangePixelsStayInBounds) {
  for (int w0 : {3, 5}) {
    const Bytes data = Compress(LzwCompress, w0, RandomPixels(60000, 256, 3));
    EXPECT_GT(SubBlockSizes(data).size(), 1u);
  }
}

// Noise fills the code table again and again; each time a clear code goes out
// at 12 bits and the codes restart narrow. giflib must read the same pixels.
TEST(LzwCompress, TableFullClearsDecodeToTheSamePixels) {
  struct Case {
    int codeSize, w, h;
  };
  for (const Case& c : {Case{8, 512, 384}, Case{2, 400, 300}, Case{4, 333, 251}}) {
    SCOPED_TRACE("code size " + std::to_string(c.codeSize));
    const Bytes pixels = RandomPixels(static_cast<size_t>(c.w * c.h), 1 << c.codeSize, 11);
    const Bytes data = Compress(LzwCompress, c.codeSize + 1, pixels);
    const DecodedGif gif = DecodeGif(WrapImageData(c.w, c.h, c.codeSize, data));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].pixels, pixels);
  }
}

TEST(LzwCompress, RandomImagesDecodeToTheSamePixels) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 40; ++i) {
    const int codeSize = 2 + static_cast<int>(rng() % 7);
    const int w = 1 + static_cast<int>(rng() % 300), h = 1 + static_cast<int>(rng() % 200);
    const Bytes pixels = (i % 2 == 0) ? RandomPixels(static_cast<size_t>(w * h), 1 << codeSize, rng())
                                      : RunPixels(static_cast<size_t>(w * h), 1 << codeSize, 30, rng());
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " code size " + std::to_string(codeSize));
    const DecodedGif gif = DecodeGif(WrapImageData(w, h, codeSize, Compress(LzwCompress, codeSize + 1, pixels)));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.at(0).pixels, pixels);
  }
}

}  // namespace
