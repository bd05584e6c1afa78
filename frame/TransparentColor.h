// The transparent colour test that the reduction and the marking share.
#pragma once

#include <cstdint>

#include "frame/ColorTable.h"
#include "plugin/PluginApi.h"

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
inline TransparentTest MakeTransparentTest(const EffectRequest& request, const ColorTable& paletteTable, int transIdx) {
  TransparentTest t{};
  const uint8_t* c = request.transparentColor;  // red, green, blue
  t.hostKey = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  t.hasPalette = transIdx >= 0 && transIdx < 256;
  if (t.hasPalette) {
    const size_t i = static_cast<size_t>(transIdx);
    t.paletteKey = static_cast<uint32_t>(paletteTable[i]) << 16 | static_cast<uint32_t>(paletteTable[256 + i]) << 8 |
                   paletteTable[512 + i];
  }
  return t;
}
