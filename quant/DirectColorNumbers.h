// Colour -> number in a ColorList, by direct indexing, for colours of up to 7
// bits a component.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quant/ColorList.h"
#include "quant/ZeroedArray.h"

// One 16-bit slot per possible colour (4 MB at 7 bits): neighbouring pixels
// have close colours, so their slots are close too and mostly in cache, which
// no hash gives. Forget empties the slots in use, so it never needs clearing.
class DirectColorNumbers {
 public:
  static constexpr int kMaxBits = 7;

  DirectColorNumbers();

  // The number of each colour plus one, 0 while it has none, by colour key.
  // Loops take the pointer once: their byte stores could otherwise alias it.
  uint16_t* Slots() { return &slots_[0]; }

  // Empties the slots of the list's colours.
  void Forget(const ColorList& list);

  // Replaces every colour of the list, which this holds, by its value at
  // newBits (component v becomes step[v]), adding up the counts of colours
  // that meet. The new colours keep the order in which they first appeared
  // among the old ones, which is the order they first appear in the pixels.
  // newNumber gets the new number of each old one.
  void Reduce(ColorList& list, const uint8_t* step, int newBits, uint16_t* newNumber);

 private:
  ZeroedArray<uint16_t> slots_;
};
