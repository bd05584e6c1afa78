// The few-colour coder (at most 16 colours): a dense dictionary and jumps
// along runs of one value.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "gif/LzwCoders.h"
#include "gif/LzwPacking.h"
#include "gif/LzwRuns.h"

namespace {

// A dense table indexed by prefix << alphabetBits | pixel, 0 meaning no entry
// (no code below the first free one is ever stored). With at most 16 colours
// it is 128 KB and its live part stays in cache. A clear undoes only the
// entries made since the last one.
struct DenseDict {
  explicit DenseDict(int alphabetBits) : shift(alphabetBits), next(size_t{kLzwCodeLimit} << alphabetBits, 0) {}
  uint32_t Find(uint32_t prefix, uint32_t px, uint32_t& slot) const {
    slot = (prefix << shift) | px;
    return next[slot];
  }
  void Insert(uint32_t slot, uint32_t code) {
    next[slot] = static_cast<uint16_t>(code);
    made[madeCount++] = slot;
  }
  void Clear() {
    for (size_t i = 0; i < madeCount; ++i) next[made[i]] = 0;
    madeCount = 0;
  }
  int shift;
  std::vector<uint16_t> next;
  std::array<uint32_t, kLzwCodeLimit> made{};
  size_t madeCount = 0;
};

// Runs of one value v: code[v << 12 | k] is the code of v repeated k times,
// for k = 1..len[v]; top[v] is the code of the longest. Entries above len[v]
// are never read, so the big array needs no clearing.
struct RunTables {
  uint16_t top[256];
  uint16_t len[256];
  uint16_t code[256 << kLzwMaxBits];
};

}  // namespace

void LzwCompressFewColors(int initBits, int alphabetBits, const LzwSink& sink, const uint8_t* pixels, size_t count) {
  const uint32_t clearCode = 1u << (initBits - 1);
  const uint32_t eofCode = clearCode + 1;
  const uint32_t alphabet = 1u << alphabetBits;

  const auto dictionary = std::make_unique<DenseDict>(alphabetBits);
  DenseDict& dict = *dictionary;
  const std::unique_ptr<RunTables> runs(new RunTables);  // left uninitialised on purpose
  uint16_t* const runTop = runs->top;
  uint16_t* const runLen = runs->len;
  uint16_t* const runCode = runs->code;
  auto resetRuns = [&]() LZW_INLINE {
    for (uint32_t v = 0; v < alphabet; ++v) {
      runTop[v] = static_cast<uint16_t>(v);
      runLen[v] = 1;
      runCode[v << kLzwMaxBits | 1] = static_cast<uint16_t>(v);
    }
  };
  resetRuns();

  LzwOutput output(sink);
  LzwBits bits;
  bits.out = output.raw.data();
  int nBits = initBits;
  uint32_t maxCode = LzwMaxCodeFor(nBits);
  uint32_t freeEnt = clearCode + 2;

  auto put = [&](uint32_t code) LZW_INLINE { LzwPutBits(output, bits, code, nBits); };
  // Width grows after the code written while the next free code is 2^n.
  auto putCode = [&](uint32_t code) LZW_INLINE {
    put(code);
    if (freeEnt > maxCode) {
      ++nBits;
      maxCode = LzwMaxCodeFor(nBits);
    }
  };
  // The pair (prefix, px) is new: out goes prefix, and the pair gets the
  // next code, or the full table is cleared.
  auto newPair = [&](uint32_t prefix, uint32_t px, uint32_t slot) LZW_INLINE {
    putCode(prefix);
    if (freeEnt < kLzwCodeLimit) {
      dict.Insert(slot, freeEnt);
      if (prefix == runTop[px]) {
        const uint32_t k = ++runLen[px];
        runTop[px] = static_cast<uint16_t>(freeEnt);
        runCode[px << kLzwMaxBits | k] = static_cast<uint16_t>(freeEnt);
      }
      ++freeEnt;
    } else {
      // The clear code goes out at the current width (12), then codes
      // restart at the initial width.
      dict.Clear();
      resetRuns();
      freeEnt = clearCode + 2;
      put(clearCode);
      nBits = initBits;
      maxCode = LzwMaxCodeFor(nBits);
    }
  };

  putCode(clearCode);
  if (count == 0) {
    // Nothing to code; the stream is still a valid empty image.
    put(eofCode);
  } else {
    uint32_t prefix = pixels[0];
    const uint8_t* p = pixels + 1;
    const uint8_t* const end = pixels + count;
    // After a new pair the prefix is one pixel v; if a run of v follows,
    // jump along the run codes. The greedy match of v^r is the longest v^k
    // in the table, as the table holds every prefix of it.
    auto codeRun = [&](uint32_t v) LZW_INLINE {
      size_t r = LzwRunLength(p, end, static_cast<uint8_t>(v));
      for (;;) {
        const size_t k = std::min<size_t>(r + 1, runLen[v]);
        prefix = runCode[v << kLzwMaxBits | k];
        p += k - 1;
        r -= k - 1;
        if (r == 0) return;
        uint32_t slot = 0;
        dict.Find(prefix, v, slot);  // misses: v^(k+1) is not in the table
        newPair(prefix, v, slot);
        prefix = v;
        ++p;
        --r;
      }
    };
    for (;;) {
      // Here the prefix is the single pixel p[-1].
      if (LzwRunFollows(p, end, prefix)) codeRun(prefix);
      uint32_t px = 0, slot = 0;
      bool more = false;
      while (p != end) {
        px = *p++;
        const uint32_t code = dict.Find(prefix, px, slot);
        if (code == 0) {
          more = true;
          break;
        }
        prefix = code;
      }
      if (!more) break;
      newPair(prefix, px, slot);
      prefix = px;
    }
    putCode(prefix);
    put(eofCode);
  }
  LzwFinish(output, bits);
}
