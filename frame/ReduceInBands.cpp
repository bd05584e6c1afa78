#include "frame/ReduceInBands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "common/OrderedQueue.h"
#include "frame/EntryHash.h"
#include "frame/PluginThreads.h"

namespace {

// A band costs a thread's start (tens of microseconds) beside a few
// nanoseconds a pixel; a full-HD cell goes to eight.
constexpr size_t kLeastBandPixels = size_t{1} << 16;
constexpr unsigned kMostBands = 8;

// One band's colours in order of first appearance. Its pixels hold indices
// into these, or one of the two marks for transparent pixels.
struct BandScan {
  int y0 = 0, y1 = 0;  // rows
  std::array<uint32_t, 256> words{};
  int count = 0;
  bool transparent = false;
  bool offScreen = false;             // a transparent pixel off the screen, whose index stays 0
  std::array<uint8_t, 256> toCell{};  // band index -> cell index, once merged
  bool same = false;                  // toCell changes no pixel
};

struct Bands {
  const uint8_t* cell;
  Rect place;
  const uint8_t* screenRef;
  Screen screen;
  uint32_t hostWord, paletteWord;
  int most;                 // colours a band, and the cell, may have
  uint8_t onMark, offMark;  // transparent pixels on and off the screen
  uint8_t* pixels8;
  std::vector<BandScan> scans;

  std::atomic<bool> tooMany{false};  // a band or the merge found more colours: the scan decides
  // Scans handed to the merge (this thread), in band order; then the bands'
  // mappings, claimed by any thread once the merge allows them.
  OrderedQueue<char> scanned;
  OrderedQueue<char> mapped;

  explicit Bands(unsigned count) : scans(count), scanned(count, count), mapped(count, count) { mapped.Allow(0); }
};

// A pixel read as one 4-byte word with the next pixel's byte masked off; the
// cell's last pixel, whose word would run past the cell, from its bytes.
uint32_t WordAt(const uint8_t* p, bool last) {
  if (last) return PixelWord(CellKey(p));
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word & PixelWord(0xFFFFFFu);
}

void Scan(Bands& bands, BandScan& band) {
  EntryHash hash;
  const int w = bands.place.w, h = bands.place.h;
  for (int y = band.y0; y < band.y1; ++y) {
    if (bands.tooMany.load(std::memory_order_relaxed)) return;
    const uint8_t* row = bands.cell + 3 * static_cast<size_t>(y) * static_cast<size_t>(w);
    uint8_t* out = bands.pixels8 + static_cast<size_t>(y) * static_cast<size_t>(w);
    const int64_t sy = int64_t{bands.place.y} + y;
    const bool rowOnScreen = bands.screenRef && sy >= 0 && sy < bands.screen.height;
    for (int x = 0; x < w; ++x) {
      const uint32_t word = WordAt(row + 3 * static_cast<size_t>(x), y == h - 1 && x == w - 1);
      if (word == bands.hostWord || word == bands.paletteWord) {
        band.transparent = true;
        const int64_t sx = int64_t{bands.place.x} + x;
        const bool onScreen = rowOnScreen && sx >= 0 && sx < bands.screen.width;
        out[x] = onScreen ? bands.onMark : bands.offMark;
        band.offScreen = band.offScreen || !onScreen;
        continue;
      }
      int index = hash.Find(word);
      if (index < 0) {
        if (band.count == bands.most) {
          bands.tooMany.store(true, std::memory_order_relaxed);
          return;
        }
        index = band.count++;
        hash.Insert(word, index);
        band.words[static_cast<size_t>(index)] = word;
      }
      out[x] = static_cast<uint8_t>(index);
    }
  }
}

// The bands' colours in band order make the cell's table, each band taken
// as its scan ends; false when a band or all together have too many.
bool Merge(Bands& bands, const int M, CellColors& out, size_t running) {
  EntryHash hash;
  int used = 0;
  for (size_t b = 0; b < running; ++b) {
    char done = 0;
    if (!bands.scanned.Take(done) || bands.tooMany) return false;
    BandScan& band = bands.scans[b];
    band.same = !band.offScreen;
    for (int i = 0; i < band.count; ++i) {
      const uint32_t word = band.words[static_cast<size_t>(i)];
      int index = hash.Find(word);
      if (index < 0) {
        if (used == bands.most) return false;
        index = used++;
        hash.Insert(word, index);
        uint8_t bgr[4];
        std::memcpy(bgr, &word, sizeof bgr);
        TableRed(out.colorTable, index) = bgr[2];
        TableGreen(out.colorTable, index) = bgr[1];
        TableBlue(out.colorTable, index) = bgr[0];
      }
      band.toCell[static_cast<size_t>(i)] = static_cast<uint8_t>(index);
      band.same = band.same && index == i;
    }
    band.toCell[bands.onMark] = static_cast<uint8_t>(M);
    band.toCell[bands.offMark] = 0;
  }
  for (const BandScan& band : bands.scans) out.transparent |= band.transparent ? 1 : 0;
  out.numCols = used + 1;
  out.reservedIndex = M;
  return true;
}

void Map(Bands& bands, const BandScan& band) {
  if (band.same) return;
  const size_t w = static_cast<size_t>(bands.place.w);
  uint8_t* p = bands.pixels8 + static_cast<size_t>(band.y0) * w;
  uint8_t* end = bands.pixels8 + static_cast<size_t>(band.y1) * w;
  for (; p != end; ++p) *p = band.toCell[*p];
}

// Maps the bands the merge let go, whichever are left.
void MapBands(Bands& bands) {
  size_t b = 0;
  while (bands.mapped.Claim(b)) {
    Map(bands, bands.scans[b]);
    bands.mapped.Put(b, 1);
  }
}

// A band's thread: its scan, then mappings once the merge allows them.
void RunBand(Bands& bands, size_t b) {
  Scan(bands, bands.scans[b]);
  bands.scanned.Put(b, 1);
  MapBands(bands);
}

}  // namespace

bool ReduceInBands(const uint8_t* cell, const Rect& place, const uint8_t* screenRef, Screen screen,
                   const TransparentTest& test, int M, CellColors& out) {
  const int h = place.h;
  const size_t pixels = out.pixels8.size();
  const unsigned count = std::min(
      {PluginThreads(), kMostBands, static_cast<unsigned>(std::min<size_t>(pixels / kLeastBandPixels, unsigned(h)))});
  if (count < 2 || M < 3) return false;

  Bands bands(count);
  bands.cell = cell, bands.place = place, bands.screenRef = screenRef, bands.screen = screen;
  bands.hostWord = PixelWord(test.hostKey);
  bands.paletteWord = test.hasPalette ? PixelWord(test.paletteKey) : bands.hostWord;
  bands.most = M - 2;
  bands.onMark = static_cast<uint8_t>(M);
  bands.offMark = static_cast<uint8_t>(M - 1);  // above every band index, which is below M - 2
  bands.pixels8 = out.pixels8.data();
  for (unsigned b = 0; b < count; ++b) {
    bands.scans[b].y0 = static_cast<int>(static_cast<int64_t>(h) * b / count);
    bands.scans[b].y1 = static_cast<int>(static_cast<int64_t>(h) * (b + 1) / count);
  }

  std::vector<std::thread> threads;
  try {
    threads.reserve(count - 1);
    for (size_t b = 1; b < count; ++b) threads.emplace_back(RunBand, std::ref(bands), b);
  } catch (const std::system_error&) {
    bands.tooMany = true;  // a thread that cannot start: the scan on this one alone
  }
  Scan(bands, bands.scans[0]);
  bands.scanned.Put(0, 1);
  // Each band merged as soon as it and those before it are scanned.
  bool merged = !bands.tooMany && Merge(bands, M, out, threads.size() + 1);
  if (merged) {
    bands.mapped.Allow(count);
    MapBands(bands);
    bands.mapped.WaitForClaimed();
  } else {
    bands.tooMany = true;
    bands.mapped.Stop();
  }
  for (std::thread& t : threads) t.join();
  if (merged) return true;
  // As it came: the table is still empty, the pixels need their zeros back.
  out.colorTable = ColorTable{};
  out.transparent = 0;
  std::fill(out.pixels8.begin(), out.pixels8.end(), uint8_t{0});
  return false;
}
