// Which colour tables the finished GIF carries: one global table, and a
// local table only for a frame whose colours the global one lacks or whose
// image codes smaller with its own table (table bytes counted).
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "host/finish/GifRecords.h"

struct FinishedFrame {
  bool local = false;
  std::vector<uint32_t> localColors;  // when `local`; padded to 2^bits by the writer
  int transparent = -1;               // the index transparent pixels carry, -1 for none
  int codeSize = 2;                   // the LZW minimum code size
  std::vector<uint8_t> coded;         // the image's LZW sub-blocks (without the terminator)
};

struct TableChoice {
  std::vector<uint32_t> global;  // padded to 2^bits by the writer
  int background = 0;            // index into `global`
  std::vector<FinishedFrame> frames;
};

// Entries a table of `count` colours is written with: 2^b, b in 1..8.
int TableBits(size_t count);

TableChoice ChooseTables(const GifRecords& records);
