// Named palettes (PALETTE/<name>.PAL, 200 entries of blue, green, red and an
// ignored byte) and the operations on colour tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/ColorTable.h"

using NamedPalette = std::array<uint8_t, 800>;

// Reads up to 800 bytes of PALETTE/<name>.PAL into `palette`; bytes a short file
// lacks read as zero. An empty name reads nothing and succeeds. Returns false
// ("not found") when the file cannot be opened or is no plain file (a folder, a
// FIFO, a device), when the name could leave the PALETTE folder (it holds '/' or
// '\\', or is "." or ".."), or when a symbolic link leads out of that folder.
bool LoadNamedPalette(const std::string& name, NamedPalette& palette);

// Entries 0..199 from the palette (red = byte 4i+2, green = 4i+1, blue = 4i);
// entries 200..255 repeat entry 0.
ColorTable PaletteToColorTable(const NamedPalette& palette);

// Drops repeated colours, sorts the rest; `count` gets the number of distinct
// colours and `index` follows its colour.
void CompactPalette(ColorTable& table, int& count, int& index);

// Orders colours (red, green, blue) by red, then green, then blue.
int cmp_clrs(const uint8_t* a, const uint8_t* b);

// Sorts entries 0..n-1 and renumbers the w * h image to match; pixel values of
// n or more become 0.
void SortColorTable(int w, int h, uint8_t* pixels8, ColorTable& table, int n);

// 1 when nA == nB and entries 0..nA-1 agree, else 0.
int SameColorTable(const ColorTable& a, int nA, const ColorTable& b, int nB);
