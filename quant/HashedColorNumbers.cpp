/*
 * Creates the slot table once and empties it by looking up each listed key again.
 */
#include "quant/HashedColorNumbers.h"

void HashedColorNumbers::Prepare() {
  if (slots_.empty()) slots_.assign(size_t(1) << kSlotBits, Slot{kEmpty, 0});
}

void HashedColorNumbers::Forget(const ColorList& list) {
  for (int32_t i = 0; i < list.size; ++i) {
    const uint32_t key = list.keys[size_t(i)];
    uint32_t s = SlotOf(key);
    while (slots_[s].key != key) s = (s + 1) & kSlotMask;
    slots_[s].key = kEmpty;
  }
}
