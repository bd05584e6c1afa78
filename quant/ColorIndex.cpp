/*
 * Chooses between a direct array and a linearly probed table by component size, and grows the
 * table. ClearColorIndex must run before any colour is added, since it sets the key layout and
 * storage.
 */
#include "quant/ColorIndex.h"

#include <utility>

namespace {

constexpr int kMaxDirectBits = 6;

void PutSlot(ColorIndex& index, uint32_t key, int32_t value) {
  // The tag bit keeps colour key 0 distinct from an empty slot.
  const uint32_t tagged = key | 1u << 24;
  uint32_t s = ColorSlot(index, key);
  while (index.slots[s].key != 0) s = (s + 1) & index.slotMask;
  index.slots[s] = ColorIndexSlot{tagged, value};
}

void SizeSlots(ColorIndex& index, size_t size) {
  int shift = 32;
  // 1024 slots take ten halvings, giving shift 22: the hash's top 10 bits pick the slot.
  for (size_t s = size; s > 1; s /= 2) --shift;
  index.slots.assign(size, ColorIndexSlot{0, 0});
  index.slotMask = uint32_t(size - 1);
  index.slotShift = shift;
}

}  // namespace

void ClearColorIndex(ColorIndex& index, int channelMax) {
  int bits = 0;
  while ((1 << bits) <= channelMax) ++bits;
  index.componentBits = bits;
  index.count = 0;
  if (bits <= kMaxDirectBits) {
    index.direct.assign(size_t(1) << 3 * bits, -1);
    index.slots.clear();
  } else {
    index.direct.clear();
    SizeSlots(index, 1024);
  }
}

void AddColorValue(ColorIndex& index, uint8_t c0, uint8_t c1, uint8_t c2, int32_t value) {
  const uint32_t key = ColorKey(index, c0, c1, c2);
  ++index.count;
  if (!index.direct.empty()) {
    index.direct[key] = value;
    return;
  }
  // The 513th colour doubles 1024 slots; free slots must remain, as they end the probes.
  if (index.count * 2 > index.slots.size()) {
    const std::vector<ColorIndexSlot> old = std::move(index.slots);
    SizeSlots(index, old.size() * 2);
    for (const ColorIndexSlot& slot : old) {
      if (slot.key != 0) PutSlot(index, slot.key & 0xFFFFFF, slot.value);
    }
  }
  PutSlot(index, key, value);
}
