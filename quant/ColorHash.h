// The chained colour hash used both to count distinct colours and as the
// nearest-colour cache of the mapping.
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

// The chains give the order in which the table is read: buckets 0..6552, each
// from its head, newest first. Lookups go through an extra index from colour
// to node instead, so a hit is about one load rather than a walk along a chain
// of scattered nodes: a direct array when every component is at most 63
// (2^18 colours), otherwise an open-addressed table at most half full.
struct ColorHashTable {
  std::array<int32_t, kColorHashBuckets> heads;
  std::vector<ColorHashNode> nodes;
  int componentBits = 8;        // log2(channel maximum + 1)
  std::vector<int32_t> direct;  // node index by colour key, -1 for none
  std::vector<uint64_t> slots;  // 0 empty, else node index << 32 | 1 << 24 | key
  uint32_t slotMask = 0;
  int slotShift = 22;           // 32 - log2(slots.size())
};

// Empties the table for colours whose components are at most channelMax, which
// is one less than a power of two (255, 127, 63, ...).
void ClearColorHash(ColorHashTable& table, int channelMax);

// The components side by side, componentBits each.
inline uint32_t ColorKey(const ColorHashTable& table, uint8_t c0, uint8_t c1, uint8_t c2) {
  return uint32_t(c0) | uint32_t(c1) << table.componentBits | uint32_t(c2) << 2 * table.componentBits;
}

inline uint32_t ColorSlot(const ColorHashTable& table, uint32_t key) {
  // Multiply-xorshift: colour keys are highly regular, their slots must not be.
  key ^= key >> 15;
  key *= 0x2c1b3c6du;
  key ^= key >> 12;
  key *= 0x297a2d39u;
  key ^= key >> 15;
  return key >> table.slotShift;
}

// Index of the node holding the colour, or -1.
inline int32_t FindColorNode(const ColorHashTable& table, uint8_t c0, uint8_t c1, uint8_t c2) {
  const uint32_t key = ColorKey(table, c0, c1, c2);
  if (!table.direct.empty()) return table.direct[key];
  const uint32_t tagged = key | 1u << 24;
  for (uint32_t s = ColorSlot(table, key);; s = (s + 1) & table.slotMask) {
    const uint64_t slot = table.slots[s];
    if (slot == 0) return -1;
    if (uint32_t(slot) == tagged) return int32_t(slot >> 32);
  }
}

// Puts a new node for a colour not yet in the table at the head of its chain;
// returns the new node's index.
int32_t InsertColorNode(ColorHashTable& table, uint8_t c0, uint8_t c1, uint8_t c2, int32_t value);
