// The chained colour hash: 6553 buckets whose chains fix the order in which
// the distinct colours are read back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kColorHashBuckets = 6553;

inline int HashColor(uint8_t c0, uint8_t c1, uint8_t c2) {
  return (int(c0) * 33023 + int(c1) * 30013 + int(c2) * 27011) % kColorHashBuckets;
}

// Nodes live in one vector and link by index (-1 ends a chain), so a call makes
// a handful of allocations rather than one per colour.
struct ColorHashNode {
  uint8_t color[3];
  int32_t value;  // pixel count or colour index
  int32_t next;
};

// Read back as buckets 0..6552, each chain from its head: newest colour first.
struct ColorHashTable {
  std::array<int32_t, kColorHashBuckets> heads;
  std::vector<ColorHashNode> nodes;
};

void ClearColorHash(ColorHashTable& table);

// Puts a new node at the head of the colour's chain; returns its index.
int32_t InsertColorNode(ColorHashTable& table, uint8_t c0, uint8_t c1, uint8_t c2, int32_t value);
