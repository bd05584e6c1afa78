// Small cells for the colour reduction tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame/CellColors.h"

using Rgb = std::array<uint8_t, 3>;

inline constexpr Rgb kHostTransparent{255, 0, 255};

inline HostContext HostWith(Rgb transparent = kHostTransparent) {
  HostContext r;
  r.transparentColor[0] = transparent[0];
  r.transparentColor[1] = transparent[1];
  r.transparentColor[2] = transparent[2];
  return r;
}

// Cell pixels are stored blue, green, red.
inline void PutPixel(std::vector<uint8_t>& cell, size_t i, Rgb c) {
  cell[3 * i] = c[2];
  cell[3 * i + 1] = c[1];
  cell[3 * i + 2] = c[0];
}

inline std::vector<uint8_t> CellOf(const std::vector<Rgb>& pixels) {
  std::vector<uint8_t> cell(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) PutPixel(cell, i, pixels[i]);
  return cell;
}

inline Rgb EntryOf(const ColorTable& t, int i) {
  return TableRgb(t, i);
}

// Distinct colours that are never the host's transparent colour.
inline Rgb Colour(int i) { return {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7}; }
