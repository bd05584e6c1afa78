// Reduces a cell to an 8-bit image: its exact colours while they fit under the
// limit, otherwise the median cut of the whole cell.
#include <cstring>

#include "frame/CellColors.h"
#include "frame/EntryHash.h"
#include "frame/ReduceInBands.h"
#include "frame/TransparentColor.h"
#include "quant/MedianCut.h"

namespace {

// Whether a pixel from first to end - 1 (pixel numbers in a cell of `pixels`)
// passes the test. A pixel is read as one 4-byte word with the next pixel's
// byte masked off, far fewer steps than building its key; the cell's last
// pixel, whose word would run past the cell, is read byte by byte.
bool AnyTransparent(const uint8_t* cell, size_t first, size_t end, size_t pixels, const TransparentTest& test) {
  const uint32_t mask = PixelWord(0xFFFFFFu);
  const uint32_t host = PixelWord(test.hostKey);
  const uint32_t palette = test.hasPalette ? PixelWord(test.paletteKey) : host;
  const size_t wordEnd = end < pixels ? end : end - 1;
  for (size_t i = first; i < wordEnd; ++i) {
    uint32_t word;
    std::memcpy(&word, cell + 3 * i, sizeof word);
    word &= mask;
    if (word == host || word == palette) return true;
  }
  return wordEnd < end && test.Passes(CellKey(cell + 3 * wordEnd));
}

void ReportRow(const HostContext& host, int y, int h) {
  if (host.ReportProgress)
    host.ReportProgress(static_cast<int32_t>(static_cast<double>(y) / h * 100.0), host.progressContext);
}

void Quantize(CellColors& out, const uint8_t* cell, int w, int h, int colours) {
  conv24to8(out.pixels8.data(), cell, out.colorTable.data(), w, h, colours);
  swapRgb8(out.colorTable);
  out.numCols = colours;
  out.reservedIndex = -1;
}

}  // namespace

CellColors ReduceCellColors(const HostContext& host, const uint8_t* cell, const Rect& place, const uint8_t* screenRef,
                            Screen screen, const ColorTable& paletteTable, int transIdx, int maxColors) {
  const int w = place.w, h = place.h;
  CellColors out;
  if (w > 0 && h > 0) out.pixels8.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (maxColors < 4 || maxColors > 256) maxColors = 256;
  const int M = maxColors - 1;  // reserved for transparent pixels while colours are exact
  const TransparentTest test = MakeTransparentTest(host, paletteTable, transIdx);
  if (ReduceInBands(cell, place, screenRef, screen, test, M, out)) {
    for (int y = 0; y < h; ++y) ReportRow(host, y, h);
    return out;
  }

  EntryHash hash;
  uint32_t key0 = 0;  // colour of entry 0, once there is one
  int used = 0;
  bool overflow = false;
  // A pixel of the same colour as the one before goes the same way, unless
  // that one added an entry or was transparent (which can change `used` or
  // the limit): flat areas then cost one comparison a pixel.
  constexpr uint32_t kNoRun = 0xFFFFFFFFu;  // no 24-bit colour has this key
  uint32_t runKey = kNoRun;
  uint8_t runIndex = 0;  // the index the pixel before got

  for (int y = 0; y < h; ++y) {
    ReportRow(host, y, h);
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(w);
    const int64_t sy = int64_t{place.y} + y;
    int x = 0;
    for (; x < w && !(overflow && used >= M); ++x) {
      const size_t p = rowStart + static_cast<size_t>(x);
      const uint32_t key = CellKey(cell + 3 * p);
      if (key == runKey) {
        out.pixels8[p] = runIndex;
        continue;
      }
      runKey = kNoRun;
      if (test.Passes(key)) {
        out.transparent = 1;
        const int64_t sx = int64_t{place.x} + x;
        if (screenRef && sx >= 0 && sx < screen.width && sy >= 0 && sy < screen.height)
          out.pixels8[p] = static_cast<uint8_t>(M);
        continue;
      }
      // These branches give what a scan of entries 0..M-1 would: below the limit a
      // colour is found or appended; at the limit any colour but entry 0's sets
      // overflow at the first entry, yet may still be found further on, or appended
      // while the scan still reaches entry `used` (used < M).
      const int lim = out.transparent ? M - 1 : M;
      int index = -1;
      if (used < lim) {
        index = hash.Find(key);
      } else if (key == key0) {
        index = 0;
      } else {
        overflow = true;
        index = hash.Find(key);
        if (index < 0 && used >= M) continue;  // no match: the index stays unset
      }
      if (index < 0) {
        index = used++;
        hash.Insert(key, index);
        if (index == 0) key0 = key;
        TableRed(out.colorTable, index) = static_cast<uint8_t>(key >> 16);
        TableGreen(out.colorTable, index) = static_cast<uint8_t>(key >> 8);
        TableBlue(out.colorTable, index) = static_cast<uint8_t>(key);
      } else {
        runKey = key;
        runIndex = static_cast<uint8_t>(index);
      }
      out.pixels8[p] = static_cast<uint8_t>(index);
    }
    // Once it has overflowed with a full table the cell goes to the quantizer,
    // which rewrites every index and entry, and no later pixel can change
    // `used`: only whether a transparent pixel follows still matters.
    if (!out.transparent && x < w &&
        AnyTransparent(cell, rowStart + static_cast<size_t>(x), rowStart + static_cast<size_t>(w), out.pixels8.size(),
                       test)) {
      out.transparent = 1;
    }
  }

  // 256 colours would leave no byte value for the transparent index, so such a
  // cell gets one colour fewer.
  if (out.transparent && used + 1 == 256) {
    Quantize(out, cell, w, h, 255);
  } else if (overflow) {
    Quantize(out, cell, w, h, used + 1);
  } else {
    out.numCols = used + 1;
    out.reservedIndex = M;
  }
  return out;
}
