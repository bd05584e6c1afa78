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

// Many-colour images. Each pixel's lookup needs the code the one before
// found, so the coder is a chain of dependent loads broken by a mispredicted
// branch at the end of nearly every string (a third of the pixels of a
// photograph, nearly all of noise). What it can be spared is everything
// else, so the loop over pixels does a lookup and little more:
//  - A string's first pair, a pixel and the next, is read from a direct
//    table of 256 x 256 codes: no key to compare, no probe. Only the longer
//    strings go through the hash.
//  - The hash has 65536 packed slots (key << 12 | code, 0 free), at most a
//    sixteenth full, slot = prefix ^ mix[px]: one operation on the chain, a
//    second probe seldom. (Tables small enough for L1 were measured slower:
//    at their load the extra probes, each a mispredicted branch, cost more
//    than the L2 latency they save.) Along a string it takes two pixels a
//    turn, for one bound check.
//  - A new pair only stores its code in the table and the buffer, and its
//    place for the next clear. Bit packing runs afterwards over the buffered
//    codes, four at a time between two width changes, and no width or flush
//    check is left in the loop; the fast steps stop short of a full table.
//  - Run codes are learnt when a run needs them, not kept up to date on
//    every new pair.
constexpr int kSlotBits = 16;  // slot numbers still fit the 16-bit list of filled ones
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr size_t kChunk = 1024;  // pixels coded between two packings

struct HashCoder {
  uint32_t slots[1u << kSlotBits];  // pairs whose prefix is a longer string
  uint16_t mix[256];
  uint16_t made[kCodeLimit];  // slots filled since the last clear
  size_t madeCount;
  uint16_t rootNext[256 << 8];  // code of (pixel << 8 | next pixel), 0 none
  uint16_t madeRoot[kCodeLimit];
  size_t madeRootCount;
  // Runs of one value v: runCode[k << 8 | v] is the code of v^k for
  // k = 1..runLen[v]; longer ones may be in the table too. With k major the
  // short runs of all values share a few pages, and only touched pages are
  // ever mapped.
  uint16_t runLen[256];
  uint16_t* runCode;

  const uint8_t* p;  // next pixel
  const uint8_t* end;
  const uint8_t* stop;  // end of the chunk; runs are cut there
  uint32_t prefix;      // code of the string matched so far
  uint16_t* codes;      // codes out, for PackCodes; the clear code marks a clear
  uint32_t freeEnt;
  uint32_t clearCode;
};

void ClearTable(HashCoder& c) {
  for (size_t i = 0; i < c.madeCount; ++i) c.slots[c.made[i]] = 0;
  c.madeCount = 0;
  for (size_t i = 0; i < c.madeRootCount; ++i) c.rootNext[c.madeRoot[i]] = 0;
  c.madeRootCount = 0;
  for (uint32_t v = 0; v < c.clearCode; ++v) {
    c.runLen[v] = 1;
    c.runCode[1 << 8 | v] = static_cast<uint16_t>(v);
  }
  c.freeEnt = c.clearCode + 2;
}

constexpr uint32_t kInRoot = 1u << 20;  // flags a rootNext index in `where`

// The code of (prefix, px), or 0; `where` is then the free place for it.
LZW_INLINE inline uint32_t Find(const HashCoder& c, uint32_t prefix, uint32_t px, uint32_t& where) {
  if (prefix < c.clearCode) {
    where = kInRoot | prefix << 8 | px;
    return c.rootNext[prefix << 8 | px];
  }
  const uint32_t key = (prefix << 8) | px;
  uint32_t h = prefix ^ c.mix[px];
  uint32_t e = c.slots[h];
  while (e != 0 && (e >> 12) != key) {
    h = (h + 1) & kSlotMask;
    e = c.slots[h];
  }
  where = h;
  return e & 0xFFF;
}

// The pair is new: out goes prefix, and the pair gets the next code, or the
// full table is cleared.
void NewPair(HashCoder& c, uint32_t prefix, uint32_t px, uint32_t where) {
  *c.codes++ = static_cast<uint16_t>(prefix);
  if (c.freeEnt == kCodeLimit) {
    *c.codes++ = static_cast<uint16_t>(c.clearCode);
    ClearTable(c);
    return;
  }
  if (where & kInRoot) {
    where &= 0xFFFF;
    c.rootNext[where] = static_cast<uint16_t>(c.freeEnt++);
    c.madeRoot[c.madeRootCount++] = static_cast<uint16_t>(where);
    return;
  }
  c.slots[where] = (((prefix << 8) | px) << 12) | c.freeEnt++;
  c.made[c.madeCount++] = static_cast<uint16_t>(where);
}

bool RunFollows(const HashCoder& c, uint32_t v) {
  if (c.end - c.p < 4) return false;
  uint32_t next4;
  std::memcpy(&next4, c.p, sizeof next4);
  return next4 == v * 0x01010101u;
}

// After a new pair the prefix is one pixel v and a run of v follows: jump
// along the run codes. The greedy match of v^r is the longest v^k in the
// table, as the table holds every prefix of it. Cutting a run anywhere
// leaves the prefix at the greedy match so far, so chunks may cut runs.
void CodeRun(HashCoder& c, uint32_t v) {
  size_t r = RunLength(c.p, c.stop, static_cast<uint8_t>(v));
  auto codeOf = [&](size_t k) -> uint16_t& { return c.runCode[k << 8 | v]; };
  for (;;) {
    uint32_t where = 0;
    bool missed = false;  // and `where` is the slot for v^(runLen + 1)
    while (c.runLen[v] < std::min<size_t>(r + 1, kCodeLimit - 1)) {
      const uint32_t code = Find(c, codeOf(c.runLen[v]), v, where);
      missed = code == 0;
      if (missed) break;
      codeOf(++c.runLen[v]) = static_cast<uint16_t>(code);
    }
    const size_t k = std::min<size_t>(r + 1, c.runLen[v]);
    c.prefix = codeOf(k);
    c.p += k - 1;
    r -= k - 1;
    if (r == 0) return;
    // Here k = runLen[v] and v^(k+1) is not in the table: it becomes new.
    if (!missed) Find(c, c.prefix, v, where);
    const bool grows = c.freeEnt < kCodeLimit;
    NewPair(c, c.prefix, v, where);
    if (grows) codeOf(++c.runLen[v]) = static_cast<uint16_t>(c.freeEnt - 1);
    c.prefix = v;
    ++c.p;
    --r;
  }
}

// One pixel the plain way, for what the fast steps leave.
void Step(HashCoder& c) {
  const uint32_t px = *c.p++;
  uint32_t where = 0;
  const uint32_t code = Find(c, c.prefix, px, where);
  if (code != 0) {
    c.prefix = code;
    return;
  }
  NewPair(c, c.prefix, px, where);
  c.prefix = px;
  if (RunFollows(c, px)) CodeRun(c, px);
}

// The pixels up to fastStop, which leaves four pixels to read past it and
// is too near for the table to fill up.
void FastSteps(HashCoder& c, const uint8_t* fastStop) {
  const uint8_t* p = c.p;
  uint32_t prefix = c.prefix;
  uint32_t freeEnt = c.freeEnt;
  uint16_t* codes = c.codes;
  size_t madeCount = c.madeCount;
  size_t madeRootCount = c.madeRootCount;
  const uint32_t roots = c.clearCode;
  while (p < fastStop) {
    uint32_t px, key, h, e;
    if (prefix < roots) {
      // A string starts: its first pair is found directly.
      px = *p++;
      const uint32_t idx = prefix << 8 | px;
      const uint32_t code = c.rootNext[idx];
      if (code == 0) {
        c.rootNext[idx] = static_cast<uint16_t>(freeEnt++);
        c.madeRoot[madeRootCount++] = static_cast<uint16_t>(idx);
        *codes++ = static_cast<uint16_t>(prefix);
        prefix = px;
        goto newString;
      }
      prefix = code;
      if (p == fastStop) break;
    }
    {
      auto hit = [&]() LZW_INLINE {
        px = *p++;
        key = (prefix << 8) | px;
        h = prefix ^ c.mix[px];
        e = c.slots[h];
        if (e == 0 || (e >> 12) != key) return false;
        prefix = e & 0xFFF;
        return true;
      };
      // Two pixels a turn, for one bound check.
      if (hit() && (p == fastStop || hit())) continue;
      while (e != 0 && (e >> 12) != key) {  // rare at this load
        h = (h + 1) & kSlotMask;
        e = c.slots[h];
      }
      if (e != 0) {
        prefix = e & 0xFFF;
        continue;
      }
      c.slots[h] = (key << 12) | freeEnt++;
      c.made[madeCount++] = static_cast<uint16_t>(h);
      *codes++ = static_cast<uint16_t>(prefix);
      prefix = px;
    }
  newString:
    uint32_t next4;
    std::memcpy(&next4, p, sizeof next4);
    if (next4 == px * 0x01010101u) {
      c.p = p;
      c.prefix = prefix;
      c.freeEnt = freeEnt;
      c.codes = codes;
      c.madeCount = madeCount;
      c.madeRootCount = madeRootCount;
      CodeRun(c, px);
      p = c.p;
      prefix = c.prefix;
      freeEnt = c.freeEnt;
      codes = c.codes;
      madeCount = c.madeCount;
      madeRootCount = c.madeRootCount;
    }
  }
  c.p = p;
  c.prefix = prefix;
  c.freeEnt = freeEnt;
  c.codes = codes;
  c.madeCount = madeCount;
  c.madeRootCount = madeRootCount;
}

// The bit writer behind PackCodes, with the width state as the decoder
// follows it.
struct CodePacker {
  FILE* stream;
  uint8_t* raw;
  uint8_t* out;
  std::vector<uint8_t>* framed;
  uint64_t accum;  // bits not yet stored, oldest lowest
  int accBits;
  int initBits;
  int nBits;
  uint32_t maxCode;
  uint32_t freeEnt;  // as the coder had it when the next code went out
  uint32_t clearCode;
};

// Adds `bits` bits of `value`; stores all eight accumulator bytes and moves
// on by the whole ones.
LZW_INLINE inline void PutBits(CodePacker& s, uint64_t& accum, int& accBits, uint8_t*& out, uint64_t value, int bits) {
  accum |= value << accBits;
  accBits += bits;
  std::memcpy(out, &accum, sizeof accum);
  out += accBits >> 3;
  accum >>= accBits & ~7;
  accBits &= 7;
  if (out >= s.raw + kRawCap) out = s.raw + FlushRaw(s.stream, s.raw, static_cast<size_t>(out - s.raw), *s.framed, false);
}

// Codes at the widths the decoder expects: the width grows after the code
// written while the next free code is 2^n, and the clear code (the
// table-full mark) goes out at the current width before the widths restart.
void PackCodes(CodePacker& s, const uint16_t* codes, size_t n) {
  uint64_t accum = s.accum;
  int accBits = s.accBits;
  uint8_t* out = s.out;
  int nBits = s.nBits;
  uint32_t maxCode = s.maxCode, freeEnt = s.freeEnt;
  size_t i = 0;
  while (i < n) {
    // Up to the code after which the width grows (none at 12 bits) the
    // width is fixed, and four codes (48 bits at most) go in at a time.
    size_t same = n - i;
    if (nBits < kLzwMaxBits) same = std::min<size_t>(same, freeEnt <= maxCode ? maxCode - freeEnt + 1 : 0);
    const size_t fixedEnd = i + same;
    const int w = nBits;
    while (i + 4 <= fixedEnd) {
      const uint64_t c0 = codes[i], c1 = codes[i + 1], c2 = codes[i + 2], c3 = codes[i + 3];
      if (c0 == s.clearCode || c1 == s.clearCode || c2 == s.clearCode || c3 == s.clearCode) break;
      PutBits(s, accum, accBits, out, c0 | c1 << w | c2 << (2 * w) | c3 << (3 * w), 4 * w);
      i += 4;
      freeEnt += 4;
    }
    freeEnt = std::min<uint32_t>(freeEnt, kCodeLimit);
    if (i == n) break;
    const uint32_t code = codes[i++];
    PutBits(s, accum, accBits, out, code, nBits);
    if (code == s.clearCode) {
      nBits = s.initBits;
      maxCode = MaxCodeFor(nBits);
      freeEnt = s.clearCode + 2;
      continue;
    }
    if (freeEnt > maxCode) {
      ++nBits;
      maxCode = MaxCodeFor(nBits);
    }
    if (freeEnt < kCodeLimit) ++freeEnt;
  }
  s.accum = accum;
  s.accBits = accBits;
  s.out = out;
  s.nBits = nBits;
  s.maxCode = maxCode;
  s.freeEnt = freeEnt;
}

void CompressHashed(int initBits, FILE* stream, const uint8_t* pixels, size_t count) {
  const uint32_t clearCode = 1u << (initBits - 1);
  const auto coder = std::make_unique<HashCoder>();
  HashCoder& c = *coder;
  // A random value per pixel: the pixels' blocks of slots land apart.
  uint32_t x = 0x2545F491u;
  for (auto& m : c.mix) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m = static_cast<uint16_t>(x & kSlotMask);
  }
  const std::unique_ptr<uint16_t[]> runCode(new uint16_t[kCodeLimit << 8]);  // left uninitialised on purpose
  c.runCode = runCode.get();
  c.clearCode = clearCode;
  ClearTable(c);

  std::vector<uint8_t> rawBuf(kRawCap + kRawSlack);
  std::vector<uint8_t> framed;
  CodePacker packer{stream,   rawBuf.data(), rawBuf.data(),        &framed,       0, 0,
                    initBits, initBits,      MaxCodeFor(initBits), clearCode + 2, clearCode};
  // A pixel adds at most a code and a clear code.
  std::vector<uint16_t> codeBuf(2 * kChunk + 2);
  uint16_t* const codes = codeBuf.data();
  c.codes = codes;
  *c.codes++ = static_cast<uint16_t>(clearCode);

  c.end = pixels + count;
  if (count > 0) {
    c.prefix = pixels[0];
    c.p = pixels + 1;
    c.stop = std::min(c.end, c.p + kChunk);
    if (RunFollows(c, pixels[0])) CodeRun(c, pixels[0]);
  }
  const uint8_t* const fastEnd = count > 4 ? c.end - 4 : pixels;
  while (count > 0) {
    while (c.p < c.stop) {
      // Each pixel adds at most one code, so the table cannot fill up
      // within `room` pixels.
      const uint8_t* fastStop = std::min(c.stop, fastEnd);
      const size_t room = kCodeLimit - c.freeEnt;
      if (fastStop > c.p && static_cast<size_t>(fastStop - c.p) > room) fastStop = c.p + room;
      if (fastStop > c.p)
        FastSteps(c, fastStop);
      else
        Step(c);
    }
    if (c.p == c.end) *c.codes++ = static_cast<uint16_t>(c.prefix);
    PackCodes(packer, codes, static_cast<size_t>(c.codes - codes));
    c.codes = codes;
    if (c.p == c.end) break;
    c.stop = std::min(c.end, c.p + kChunk);
  }
  if (count == 0) PackCodes(packer, codes, static_cast<size_t>(c.codes - codes));  // the clear code alone

  uint64_t accum = packer.accum;
  int accBits = packer.accBits;
  uint8_t* out = packer.out;
  PutBits(packer, accum, accBits, out, clearCode + 1, packer.nBits);  // end code
  if (accBits > 0) *out++ = static_cast<uint8_t>(accum);           // zero-padded last byte
  FlushRaw(stream, packer.raw, static_cast<size_t>(out - packer.raw), framed, true);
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
    CompressHashed(initBits, stream, pixels, count);
  }
}
