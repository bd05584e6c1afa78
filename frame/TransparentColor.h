// The transparent colour test that the reduction and the marking share.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/CellColors.h"
#include "frame/ColorTable.h"

// Colours as 24-bit keys, red in the high byte.
struct TransparentTest {
  uint32_t hostKey;
  uint32_t paletteKey;
  bool hasPalette;

  bool Passes(uint32_t key) const { return key == hostKey || (hasPalette && key == paletteKey); }
};

// Cell pixels are blue, green, red.
inline uint32_t CellKey(const uint8_t* p) {
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The bytes of a 24-bit key's pixel as they lie in a cell, then a zero, as a
// native word: a pixel read as 4 bytes with the last masked off compares
// with it directly.
inline uint32_t PixelWord(uint32_t key) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                            static_cast<uint8_t>(key >> 16), 0};
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// `transIdx` -1 (or anything outside the table) turns the palette part off.
inline TransparentTest MakeTransparentTest(const HostContext& host, const ColorTable& paletteTable, int transIdx) {
  TransparentTest t{};
  const uint8_t* c = host.transparentColor;  // red, green, blue
  t.hostKey = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  t.hasPalette = transIdx >= 0 && transIdx < 256;
  if (t.hasPalette) t.paletteKey = TableKey(paletteTable, transIdx);
  return t;
}
