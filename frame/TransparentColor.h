// The transparent colour test that the reduction and the marking share.
#pragma once

#include <cstdint>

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

// `transIdx` -1 (or anything outside the table) turns the palette part off.
inline TransparentTest MakeTransparentTest(const HostContext& host, const ColorTable& paletteTable, int transIdx) {
  TransparentTest t{};
  const uint8_t* c = host.transparentColor;  // red, green, blue
  t.hostKey = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  t.hasPalette = transIdx >= 0 && transIdx < 256;
  if (t.hasPalette) t.paletteKey = TableKey(paletteTable, transIdx);
  return t;
}
