// The chained colour hash used both to count distinct colours and as the
// nearest-colour cache of the mapping.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr int kColorHashBuckets = 6553;

// Components 0, 1, 2 packed into one word (c0 in the low byte) so a chain walk
// compares a single value.
inline uint32_t PackColor(uint8_t c0, uint8_t c1, uint8_t c2) {
  return uint32_t(c0) | uint32_t(c1) << 8 | uint32_t(c2) << 16;
}

inline int HashColor(uint8_t c0, uint8_t c1, uint8_t c2) {
  return (int(c0) * 33023 + int(c1) * 30013 + int(c2) * 27011) % kColorHashBuckets;
}

// Nodes live in one vector and link by index (-1 ends a chain), so a call makes
// a handful of allocations rather than one per colour.
struct ColorHashNode {
  uint32_t color;  // PackColor
  int32_t value;   // pixel count or colour index
  int32_t next;
};

struct ColorHashTable {
  std::array<int32_t, kColorHashBuckets> heads;
  std::vector<ColorHashNode> nodes;
};

void ClearColorHash(ColorHashTable& table);

// Index of the node holding the colour in the given bucket, or -1.
inline int32_t FindColorNode(const ColorHashTable& table, int bucket, uint32_t color) {
  int32_t n = table.heads[bucket];
  while (n >= 0 && table.nodes[n].color != color) n = table.nodes[n].next;
  return n;
}

// New nodes go to the head of their chain; returns the new node's index.
int32_t InsertColorNode(ColorHashTable& table, int bucket, uint32_t color, int32_t value);
