// A colour table of 256 entries in three planes: entry i has red at byte i,
// green at byte 256 + i and blue at byte 512 + i. The same 768 bytes in memory,
// in the state file and (entry by entry, red first) in a GIF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using ColorTable = std::array<uint8_t, 768>;

inline uint8_t& TableRed(ColorTable& t, int i) { return t[static_cast<size_t>(i)]; }
inline uint8_t& TableGreen(ColorTable& t, int i) { return t[256 + static_cast<size_t>(i)]; }
inline uint8_t& TableBlue(ColorTable& t, int i) { return t[512 + static_cast<size_t>(i)]; }
inline uint8_t TableRed(const ColorTable& t, int i) { return t[static_cast<size_t>(i)]; }
inline uint8_t TableGreen(const ColorTable& t, int i) { return t[256 + static_cast<size_t>(i)]; }
inline uint8_t TableBlue(const ColorTable& t, int i) { return t[512 + static_cast<size_t>(i)]; }

// Entry i as red, green, blue.
inline std::array<uint8_t, 3> TableRgb(const ColorTable& t, int i) {
  return {TableRed(t, i), TableGreen(t, i), TableBlue(t, i)};
}

// Entry i as a 24-bit colour, red in the high byte.
inline uint32_t TableKey(const ColorTable& t, int i) {
  return static_cast<uint32_t>(TableRed(t, i)) << 16 | static_cast<uint32_t>(TableGreen(t, i)) << 8 | TableBlue(t, i);
}
