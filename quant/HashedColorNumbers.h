// Colour -> number in a ColorList, through an open-addressed hash, for
// colours at full precision (too many possible colours for a direct array).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quant/ColorList.h"

// Twice as many slots as a list can hold colours, so probes stay short. Forget
// empties only the slots in use, so a call neither clears nor first-touches
// more than its colours need.
class HashedColorNumbers {
 public:
  // Makes the table on first use: most images never need it.
  void Prepare();

  // Counts one pixel of colour key (below 2^24) into list and returns the
  // colour's number; -1, with nothing changed, when the colour is new and the
  // list is full.
  int32_t Count(uint32_t key, ColorList& list) {
    for (uint32_t s = SlotOf(key);; s = (s + 1) & kSlotMask) {
      Slot& slot = slots_[s];
      if (slot.key == kEmpty) {
        if (list.Full()) return -1;
        slot = Slot{key, list.Append(key)};
      }
      if (slot.key == key) {
        ++list.tallies[size_t(slot.number)];
        return slot.number;
      }
    }
  }

  // Empties the slots of the list's colours.
  void Forget(const ColorList& list);

 private:
  struct Slot {
    uint32_t key;
    int32_t number;
  };
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // above every colour key
  static constexpr int kSlotBits = 16;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

  // Fibonacci hashing: the top bits of the product mix all the components.
  static uint32_t SlotOf(uint32_t key) { return (key * 2654435761u) >> (32 - kSlotBits); }

  std::vector<Slot> slots_;
};
