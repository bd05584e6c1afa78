// LzwCompress: the same greedy LZW as LzwCompressReference, code for code,
// with faster dictionaries. The hash of the reference only ever stops at the
// pair's own slot or at an empty one, so any exact (prefix, pixel) -> code
// map gives the same codes and therefore the same bytes.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/Lzw.h"
#include "gif/LzwReference.h"

namespace {

constexpr size_t kRawChunks = 256;                      // sub-blocks gathered per fwrite
constexpr size_t kRawCap = kRawChunks * kLzwPacketMax;  // code bytes before framing
constexpr size_t kRawSlack = 16;                        // room for the 8-byte stores
constexpr uint32_t kCodeLimit = kLzwCodeLimit;

// The coder's helpers must melt into its loop, or the bit accumulator and
// positions they share would live in memory instead of registers.
#define LZW_INLINE __attribute__((always_inline))

// Few-colour images: a dense table indexed by prefix << alphabetBits | pixel,
// 0 meaning no entry (no code below the first free one is ever stored).
// With at most 16 colours it is 128 KB and its live part stays in cache.
// A clear undoes only the entries made since the last one.
struct DenseDict {
  explicit DenseDict(int alphabetBits) : shift(alphabetBits), next(size_t{kCodeLimit} << alphabetBits, 0) {}
  uint32_t Find(uint32_t prefix, uint32_t px, uint32_t& slot) const {
    slot = (prefix << shift) | px;
    return next[slot];
  }
  void Insert(uint32_t slot, uint32_t, uint32_t, uint32_t code) {
    next[slot] = static_cast<uint16_t>(code);
    made[madeCount++] = slot;
  }
  void Clear() {
    for (size_t i = 0; i < madeCount; ++i) next[made[i]] = 0;
    madeCount = 0;
  }
  int shift;
  std::vector<uint16_t> next;
  std::array<uint32_t, kCodeLimit> made{};
  size_t madeCount = 0;
};

// Many-colour images: a dense table would be megabytes and miss the cache on
// nearly every step, so the pairs go in 32768 packed slots (key << 12 | code,
// 0 empty), at most an eighth full, with linear probing. The slot is the
// prefix XOR a random value per pixel: one operation on the chain of
// dependent lookups, yet the pixels' blocks of slots land apart.
struct HashDict {
  static constexpr int kBits = 15;
  static constexpr uint32_t kMask = (1u << kBits) - 1;
  HashDict() {
    uint32_t x = 0x2545F491u;
    for (auto& m : mix) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      m = x & kMask;
    }
  }
  uint32_t Find(uint32_t prefix, uint32_t px, uint32_t& slot) const {
    const uint32_t key = (prefix << 8) | px;
    uint32_t h = prefix ^ mix[px];
    uint32_t e = slots[h];
    while (e != 0 && (e >> 12) != key) {  // rare at this load
      h = (h + 1) & kMask;
      e = slots[h];
    }
    slot = h;
    return e & 0xFFF;  // 0 for an empty slot
  }
  void Insert(uint32_t slot, uint32_t prefix, uint32_t px, uint32_t code) {
    slots[slot] = (((prefix << 8) | px) << 12) | code;
    made[madeCount++] = static_cast<uint16_t>(slot);
  }
  // Only the slots filled since the last clear hold anything.
  void Clear() {
    for (size_t i = 0; i < madeCount; ++i) slots[made[i]] = 0;
    madeCount = 0;
  }
  std::array<uint32_t, 256> mix{};
  std::vector<uint32_t> slots = std::vector<uint32_t>(size_t{1} << kBits, 0u);
  std::array<uint16_t, kCodeLimit> made{};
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

// Cuts the code bytes into sub-blocks of 254 (the last may be shorter) and
// writes them with one fwrite. Returns how many bytes stay unwritten
// (a partial block, moved to the front) unless `final` is set.
size_t FlushRaw(FILE* stream, uint8_t* raw, size_t len, std::vector<uint8_t>& framed, bool final) {
  const size_t whole = len / kLzwPacketMax;
  const size_t rest = len - whole * kLzwPacketMax;
  const size_t blocks = whole + (final && rest > 0 ? 1 : 0);
  framed.resize(whole * (kLzwPacketMax + 1) + (final ? rest + 1 : 0));
  uint8_t* out = framed.data();
  for (size_t b = 0; b < blocks; ++b) {
    const size_t n = b < whole ? kLzwPacketMax : rest;
    *out++ = static_cast<uint8_t>(n);
    std::memcpy(out, raw + b * kLzwPacketMax, n);
    out += n;
  }
  if (out != framed.data()) fwrite(framed.data(), 1, static_cast<size_t>(out - framed.data()), stream);
  if (final) return 0;
  std::memmove(raw, raw + whole * kLzwPacketMax, rest);
  return rest;
}

uint32_t MaxCodeFor(int nBits) { return nBits == kLzwMaxBits ? kCodeLimit : (1u << nBits) - 1; }

uint8_t OrOfAll(const uint8_t* pixels, size_t count) {
  uint8_t acc = 0;
  for (size_t i = 0; i < count; ++i) acc |= pixels[i];
  return acc;
}

// How many pixels from p on equal v.
size_t RunLength(const uint8_t* p, const uint8_t* end, uint8_t v) {
  const uint64_t pattern = 0x0101010101010101ull * v;
  const uint8_t* q = p;
  while (end - q >= 8) {
    uint64_t word;
    std::memcpy(&word, q, sizeof word);
    const uint64_t diff = word ^ pattern;
    if (diff != 0) return static_cast<size_t>(q - p) + static_cast<size_t>(__builtin_ctzll(diff) >> 3);
    q += 8;
  }
  while (q < end && *q == v) ++q;
  return static_cast<size_t>(q - p);
}

// Every pixel is below 2^alphabetBits here.
template <class Dict>
void Compress(Dict& dict, int initBits, int alphabetBits, FILE* stream, const uint8_t* pixels, size_t count) {
  const uint32_t clearCode = 1u << (initBits - 1);
  const uint32_t eofCode = clearCode + 1;
  const uint32_t alphabet = 1u << alphabetBits;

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

  std::vector<uint8_t> rawBuf(kRawCap + kRawSlack);
  std::vector<uint8_t> framed;
  uint8_t* const raw = rawBuf.data();
  uint8_t* out = raw;

  int nBits = initBits;
  uint32_t maxCode = MaxCodeFor(nBits);
  uint32_t freeEnt = clearCode + 2;
  uint64_t accum = 0;  // bits not yet stored, oldest lowest
  int accBits = 0;

  auto put = [&](uint32_t code) LZW_INLINE {
    accum |= static_cast<uint64_t>(code) << accBits;
    accBits += nBits;
    std::memcpy(out, &accum, sizeof accum);
    out += accBits >> 3;
    accum >>= accBits & ~7;
    accBits &= 7;
    if (out >= raw + kRawCap) out = raw + FlushRaw(stream, raw, static_cast<size_t>(out - raw), framed, false);
  };
  // Width grows after the code written while the next free code is 2^n.
  auto putCode = [&](uint32_t code) LZW_INLINE {
    put(code);
    if (freeEnt > maxCode) {
      ++nBits;
      maxCode = MaxCodeFor(nBits);
    }
  };
  // The pair (prefix, px) is new: out goes prefix, and the pair gets the
  // next code, or the full table is cleared.
  auto newPair = [&](uint32_t prefix, uint32_t px, uint32_t slot) LZW_INLINE {
    putCode(prefix);
    if (freeEnt < kCodeLimit) {
      dict.Insert(slot, prefix, px, freeEnt);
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
      maxCode = MaxCodeFor(nBits);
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
    auto runFollows = [&](uint32_t v) LZW_INLINE {
      if (end - p < 4) return false;
      uint32_t next4;
      std::memcpy(&next4, p, sizeof next4);
      return next4 == v * 0x01010101u;
    };
    auto codeRun = [&](uint32_t v) LZW_INLINE {
      size_t r = RunLength(p, end, static_cast<uint8_t>(v));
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
      if (runFollows(prefix)) codeRun(prefix);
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

  if (accBits > 0) *out++ = static_cast<uint8_t>(accum);  // zero-padded last byte
  FlushRaw(stream, raw, static_cast<size_t>(out - raw), framed, true);
  fflush(stream);
}

}  // namespace

void LzwCompress(int initBits, FILE* stream, const uint8_t* pixels, size_t count) {
  const int alphabetBits = std::min(initBits - 1, 8);
  // Pixels at or above the clear code break the caller's promise and make no
  // valid image; they are cut to the code size so that no index leaves the
  // tables, and the image comes out garbled but well formed.
  std::vector<uint8_t> cut;
  if (alphabetBits < 8 && (OrOfAll(pixels, count) >> alphabetBits) != 0) {
    cut.assign(pixels, pixels + count);
    for (uint8_t& v : cut) v &= static_cast<uint8_t>((1u << alphabetBits) - 1);
    pixels = cut.data();
  }
  if (alphabetBits <= 4) {
    auto dict = std::make_unique<DenseDict>(alphabetBits);
    Compress(*dict, initBits, alphabetBits, stream, pixels, count);
  } else {
    auto dict = std::make_unique<HashDict>();
    Compress(*dict, initBits, alphabetBits, stream, pixels, count);
  }
}
