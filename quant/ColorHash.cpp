#include "quant/ColorHash.h"

namespace {

constexpr int kMaxDirectBits = 6;

void IndexNode(ColorHashTable& table, int32_t n) {
  const uint8_t* c = table.nodes[size_t(n)].color;
  const uint32_t key = ColorKey(table, c[0], c[1], c[2]);
  if (!table.direct.empty()) {
    table.direct[key] = n;
    return;
  }
  uint32_t s = ColorSlot(table, key);
  while (table.slots[s] != 0) s = (s + 1) & table.slotMask;
  table.slots[s] = uint64_t(uint32_t(n)) << 32 | 1u << 24 | key;
}

void SizeSlots(ColorHashTable& table, size_t nodeCount) {
  size_t size = 1024;
  int shift = 22;
  while (size < 2 * nodeCount) {
    size *= 2;
    --shift;
  }
  table.slots.assign(size, 0);
  table.slotMask = uint32_t(size - 1);
  table.slotShift = shift;
}

}  // namespace

void ClearColorHash(ColorHashTable& table, int channelMax) {
  table.heads.fill(-1);
  table.nodes.clear();
  int bits = 0;
  while ((1 << bits) <= channelMax) ++bits;
  table.componentBits = bits;
  if (bits <= kMaxDirectBits) {
    table.direct.assign(size_t(1) << 3 * bits, -1);
    table.slots.clear();
  } else {
    table.direct.clear();
    SizeSlots(table, 0);
  }
}

int32_t InsertColorNode(ColorHashTable& table, uint8_t c0, uint8_t c1, uint8_t c2, int32_t value) {
  const int bucket = HashColor(c0, c1, c2);
  const int32_t n = int32_t(table.nodes.size());
  table.nodes.push_back(ColorHashNode{{c0, c1, c2}, value, table.heads[size_t(bucket)]});
  table.heads[size_t(bucket)] = n;
  if (table.direct.empty() && table.nodes.size() * 2 > table.slots.size()) {
    SizeSlots(table, table.nodes.size());
    for (int32_t i = 0; i <= n; ++i) IndexNode(table, i);
  } else {
    IndexNode(table, n);
  }
  return n;
}
