// Small images and a call of conv24to8 that returns what it wrote.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "quant/MedianCut.h"

using Rgb = std::array<uint8_t, 3>;

struct TestImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 3 bytes per pixel
};

// One row holding the colours in the order given.
inline TestImage RowImage(const std::vector<Rgb>& colours) {
  TestImage image{int(colours.size()), 1, {}};
  for (const Rgb& c : colours) image.pixels.insert(image.pixels.end(), c.begin(), c.end());
  return image;
}

// Each colour repeated count times, the colours interleaved round-robin so no
// colour's pixels are contiguous.
inline TestImage InterleavedImage(const std::vector<std::pair<Rgb, int>>& counted) {
  std::vector<Rgb> row;
  std::vector<int> left;
  for (const auto& [c, n] : counted) left.push_back(n);
  bool any = true;
  while (any) {
    any = false;
    for (size_t i = 0; i < counted.size(); ++i) {
      if (left[i] > 0) {
        row.push_back(counted[i].first);
        --left[i];
        any = true;
      }
    }
  }
  return RowImage(row);
}

struct QuantResult {
  std::vector<uint8_t> indices;
  std::array<uint8_t, 768> table;

  Rgb Entry(int i) const {
    return {table[size_t(i)], table[256 + size_t(i)], table[512 + size_t(i)]};
  }
  Rgb PixelColour(size_t p) const { return Entry(indices[p]); }
};

inline QuantResult Quantize(const TestImage& image, int N, uint8_t tableFill = 0) {
  QuantResult r;
  r.indices.assign(size_t(image.width) * size_t(image.height), 0xEE);
  r.table.fill(tableFill);
  EXPECT_EQ(conv24to8(r.indices.data(), image.pixels.data(), r.table.data(), image.width,
                      image.height, N),
            0);
  return r;
}
