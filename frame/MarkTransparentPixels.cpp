// Gives every transparent pixel of a reduced cell the cell's transparent index.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/CellColors.h"
#include "frame/TransparentColor.h"

// One line naming the palette's transparent entry, for whoever debugs a cell;
// best effort, and only when AGIF_NOTE_FILE names a file.
static void WriteNote(const ColorTable& paletteTable, int transIdx) {
  const char* path = std::getenv("AGIF_NOTE_FILE");
  if (!path || !*path) return;
  std::FILE* f = std::fopen(path, "w");
  if (!f) return;
  int r = 0, g = 0, b = 0;
  if (transIdx >= 0 && transIdx < 256) {
    r = TableRed(paletteTable, transIdx);
    g = TableGreen(paletteTable, transIdx);
    b = TableBlue(paletteTable, transIdx);
  }
  std::fprintf(f, "idx=%d rgb=%d,%d,%d\n", transIdx, r, g, b);
  std::fclose(f);
}

void MarkTransparentPixels(const HostContext& host, const uint8_t* cell, int stride, int w, int h, uint8_t* pixels8,
                           int index, const ColorTable& paletteTable, int transIdx) {
  WriteNote(paletteTable, transIdx);
  const TransparentTest test = MakeTransparentTest(host, paletteTable, transIdx);
  const uint8_t value = static_cast<uint8_t>(index & 0xFF);
  // A pixel is read as one 4-byte word with the next pixel's byte masked off,
  // which costs far less than building its key; a row's last pixel, whose word
  // may run past the image, is read byte by byte.
  const uint32_t mask = PixelWord(0xFFFFFFu);
  const uint32_t hostWord = PixelWord(test.hostKey);
  const uint32_t paletteWord = test.hasPalette ? PixelWord(test.paletteKey) : hostWord;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = cell + 3 * static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* out = pixels8 + static_cast<size_t>(y) * static_cast<size_t>(w);
    int x = 0;
    for (; x + 1 < w; ++x) {
      uint32_t word;
      std::memcpy(&word, row + 3 * static_cast<size_t>(x), sizeof word);
      word &= mask;
      const bool passes = word == hostWord || word == paletteWord;
      out[x] = passes ? value : out[x];
    }
    if (x < w && test.Passes(CellKey(row + 3 * static_cast<size_t>(x)))) out[x] = value;
  }
}
