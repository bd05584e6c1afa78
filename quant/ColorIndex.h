// A fast map from colour to a 32-bit value, beside the chained colour hash:
// the chains fix the order in which colours are read back, this finds a
// colour in about one memory access instead of a walk along a chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ColorIndexSlot {
  uint32_t key;  // 0 empty, else 1 << 24 | colour key
  int32_t value;
};

// A direct array when every component is at most 63 (2^18 colours, 1 MB),
// otherwise an open-addressed table kept at most half full.
struct ColorIndex {
  int componentBits = 8;        // log2(channel maximum + 1)
  std::vector<int32_t> direct;  // value by colour key, -1 for none
  std::vector<ColorIndexSlot> slots;
  uint32_t slotMask = 0;
  int slotShift = 22;  // 32 - log2(slots.size())
  size_t count = 0;
};

// Empties the index for colours whose components are at most channelMax, one
// less than a power of two (255, 127, 63, ...). Values must not be negative.
void ClearColorIndex(ColorIndex& index, int channelMax);

// The components side by side, componentBits each.
inline uint32_t ColorKey(const ColorIndex& index, uint8_t c0, uint8_t c1, uint8_t c2) {
  return uint32_t(c0) | uint32_t(c1) << index.componentBits | uint32_t(c2) << 2 * index.componentBits;
}

inline uint32_t ColorSlot(const ColorIndex& index, uint32_t key) {
  // Multiply-xorshift: colour keys are highly regular, their slots must not be.
  key ^= key >> 15;
  key *= 0x2c1b3c6du;
  key ^= key >> 12;
  key *= 0x297a2d39u;
  key ^= key >> 15;
  return key >> index.slotShift;
}

// The value stored for the colour, or nullptr when there is none.
inline int32_t* FindColorValue(ColorIndex& index, uint8_t c0, uint8_t c1, uint8_t c2) {
  const uint32_t key = ColorKey(index, c0, c1, c2);
  if (!index.direct.empty()) {
    int32_t& v = index.direct[key];
    return v >= 0 ? &v : nullptr;
  }
  const uint32_t tagged = key | 1u << 24;
  for (uint32_t s = ColorSlot(index, key);; s = (s + 1) & index.slotMask) {
    ColorIndexSlot& slot = index.slots[s];
    if (slot.key == tagged) return &slot.value;
    if (slot.key == 0) return nullptr;
  }
}

// Adds a colour that is not in the index yet.
void AddColorValue(ColorIndex& index, uint8_t c0, uint8_t c1, uint8_t c2, int32_t value);
