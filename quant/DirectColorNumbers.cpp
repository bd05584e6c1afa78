#include "quant/DirectColorNumbers.h"

DirectColorNumbers::DirectColorNumbers() : slots_(size_t(1) << 3 * kMaxBits) {}

void DirectColorNumbers::Forget(const ColorList& list) {
  for (int32_t i = 0; i < list.size; ++i) slots_[list.keys[size_t(i)]] = 0;
}

void DirectColorNumbers::Reduce(ColorList& list, const uint8_t* step, int newBits, uint16_t* newNumber) {
  Forget(list);
  const int oldBits = list.bits;
  const uint32_t mask = (1u << oldBits) - 1;
  const int32_t oldSize = list.size;
  list.bits = newBits;
  list.size = 0;
  // In place: the new number of a colour is never above its old one, so every
  // entry written has been read already.
  for (int32_t i = 0; i < oldSize; ++i) {
    const uint32_t key = list.keys[size_t(i)];
    const int32_t count = PixelCount(list.tallies[size_t(i)]);
    const uint32_t newKey = PackColor(step[key & mask], step[key >> oldBits & mask], step[key >> 2 * oldBits], newBits);
    uint16_t& slot = slots_[newKey];
    if (slot == 0) slot = uint16_t(list.Append(newKey) + 1);
    list.tallies[slot - 1u] += ColorTally(count);
    newNumber[i] = uint16_t(slot - 1u);
  }
}
