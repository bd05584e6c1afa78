// The many-colour coder (17 to 256 colours): direct first pairs, a packed
// hash for longer strings, codes buffered and packed afterwards.
// gif/README.md says why it is built this way.
#include <algorithm>
#include <memory>
#include <vector>

#include "gif/LzwCoders.h"
#include "gif/LzwPacking.h"
#include "gif/LzwRuns.h"

namespace {

constexpr uint32_t kCodeLimit = kLzwCodeLimit;
constexpr int kSlotBits = 16;  // slot numbers still fit the 16-bit list of filled ones
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr size_t kChunk = 1024;  // pixels coded between two packings

// What the loop over pixels changes. The fast steps copy it into a local,
// so that it lives in registers, and back before anything else reads it.
struct Cursor {
  const uint8_t* p;  // next pixel
  uint32_t prefix;   // code of the string matched so far
  uint32_t freeEnt;  // next free code
  uint16_t* codes;   // codes out, for PackCodes; the clear code marks a clear
  size_t madeCount;
  size_t madeRootCount;
};

struct HashCoder {
  uint32_t slots[1u << kSlotBits];  // pairs whose prefix is a longer string
  uint16_t mix[256];
  uint16_t made[kCodeLimit];  // slots filled since the last clear
  uint16_t rootNext[256 << 8];  // code of (pixel << 8 | next pixel), 0 none
  uint16_t madeRoot[kCodeLimit];
  // Runs of one value v: runCode[k << 8 | v] is the code of v^k for
  // k = 1..runLen[v]; longer ones may be in the table too. With k major the
  // short runs of all values share a few pages, and only touched pages are
  // ever mapped.
  uint16_t runLen[256];
  uint16_t* runCode;

  Cursor at;
  const uint8_t* end;
  const uint8_t* stop;  // end of the chunk; runs are cut there
  uint32_t clearCode;
};

void ClearTable(HashCoder& c) {
  for (size_t i = 0; i < c.at.madeCount; ++i) c.slots[c.made[i]] = 0;
  c.at.madeCount = 0;
  for (size_t i = 0; i < c.at.madeRootCount; ++i) c.rootNext[c.madeRoot[i]] = 0;
  c.at.madeRootCount = 0;
  for (uint32_t v = 0; v < c.clearCode; ++v) {
    c.runLen[v] = 1;
    c.runCode[1 << 8 | v] = static_cast<uint16_t>(v);
  }
  c.at.freeEnt = c.clearCode + 2;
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
  Cursor& k = c.at;
  *k.codes++ = static_cast<uint16_t>(prefix);
  if (k.freeEnt == kCodeLimit) {
    *k.codes++ = static_cast<uint16_t>(c.clearCode);
    ClearTable(c);
    return;
  }
  if (where & kInRoot) {
    where &= 0xFFFF;
    c.rootNext[where] = static_cast<uint16_t>(k.freeEnt++);
    c.madeRoot[k.madeRootCount++] = static_cast<uint16_t>(where);
    return;
  }
  c.slots[where] = (((prefix << 8) | px) << 12) | k.freeEnt++;
  c.made[k.madeCount++] = static_cast<uint16_t>(where);
}

// After a new pair the prefix is one pixel v and a run of v follows: jump
// along the run codes. The greedy match of v^r is the longest v^k in the
// table, as the table holds every prefix of it. Cutting a run anywhere
// leaves the prefix at the greedy match so far, so chunks may cut runs.
void CodeRun(HashCoder& c, uint32_t v) {
  size_t r = LzwRunLength(c.at.p, c.stop, static_cast<uint8_t>(v));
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
    c.at.prefix = codeOf(k);
    c.at.p += k - 1;
    r -= k - 1;
    if (r == 0) return;
    // Here k = runLen[v] and v^(k+1) is not in the table: it becomes new.
    if (!missed) Find(c, c.at.prefix, v, where);
    const bool grows = c.at.freeEnt < kCodeLimit;
    NewPair(c, c.at.prefix, v, where);
    if (grows) codeOf(++c.runLen[v]) = static_cast<uint16_t>(c.at.freeEnt - 1);
    c.at.prefix = v;
    ++c.at.p;
    --r;
  }
}

// One pixel the plain way, for what the fast steps leave.
void Step(HashCoder& c) {
  const uint32_t px = *c.at.p++;
  uint32_t where = 0;
  const uint32_t code = Find(c, c.at.prefix, px, where);
  if (code != 0) {
    c.at.prefix = code;
    return;
  }
  NewPair(c, c.at.prefix, px, where);
  c.at.prefix = px;
  if (LzwRunFollows(c.at.p, c.end, px)) CodeRun(c, px);
}

// The pixels up to fastStop, which leaves four pixels to read past it and
// is too near for the table to fill up.
void FastSteps(HashCoder& c, const uint8_t* fastStop) {
  Cursor k = c.at;
  const uint32_t roots = c.clearCode;
  while (k.p < fastStop) {
    uint32_t px, key, h, e;
    if (k.prefix < roots) {
      // A string starts: its first pair is found directly.
      px = *k.p++;
      const uint32_t idx = k.prefix << 8 | px;
      const uint32_t code = c.rootNext[idx];
      if (code == 0) {
        c.rootNext[idx] = static_cast<uint16_t>(k.freeEnt++);
        c.madeRoot[k.madeRootCount++] = static_cast<uint16_t>(idx);
        *k.codes++ = static_cast<uint16_t>(k.prefix);
        k.prefix = px;
        goto newString;
      }
      k.prefix = code;
      if (k.p == fastStop) break;
    }
    {
      auto hit = [&]() LZW_INLINE {
        px = *k.p++;
        key = (k.prefix << 8) | px;
        h = k.prefix ^ c.mix[px];
        e = c.slots[h];
        if (e == 0 || (e >> 12) != key) return false;
        k.prefix = e & 0xFFF;
        return true;
      };
      // Two pixels a turn, for one bound check.
      if (hit() && (k.p == fastStop || hit())) continue;
      while (e != 0 && (e >> 12) != key) {  // rare at this load
        h = (h + 1) & kSlotMask;
        e = c.slots[h];
      }
      if (e != 0) {
        k.prefix = e & 0xFFF;
        continue;
      }
      c.slots[h] = (key << 12) | k.freeEnt++;
      c.made[k.madeCount++] = static_cast<uint16_t>(h);
      *k.codes++ = static_cast<uint16_t>(k.prefix);
      k.prefix = px;
    }
  newString:
    uint32_t next4;
    std::memcpy(&next4, k.p, sizeof next4);
    if (next4 == px * 0x01010101u) {
      c.at = k;
      CodeRun(c, px);
      k = c.at;
    }
  }
  c.at = k;
}

// The width state as the decoder follows it, for PackCodes.
struct CodePacker {
  LzwOutput& output;
  LzwBits bits;
  int initBits;
  int nBits;
  uint32_t maxCode;
  uint32_t freeEnt;  // as the coder had it when the next code went out
  uint32_t clearCode;
};

// Codes at the widths the decoder expects: the width grows after the code
// written while the next free code is 2^n, and the clear code (the
// table-full mark) goes out at the current width before the widths restart.
void PackCodes(CodePacker& s, const uint16_t* codes, size_t n) {
  LzwBits bits = s.bits;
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
      LzwPutBits(s.output, bits, c0 | c1 << w | c2 << (2 * w) | c3 << (3 * w), 4 * w);
      i += 4;
      freeEnt += 4;
    }
    freeEnt = std::min<uint32_t>(freeEnt, kCodeLimit);
    if (i == n) break;
    const uint32_t code = codes[i++];
    LzwPutBits(s.output, bits, code, nBits);
    if (code == s.clearCode) {
      nBits = s.initBits;
      maxCode = LzwMaxCodeFor(nBits);
      freeEnt = s.clearCode + 2;
      continue;
    }
    if (freeEnt > maxCode) {
      ++nBits;
      maxCode = LzwMaxCodeFor(nBits);
    }
    if (freeEnt < kCodeLimit) ++freeEnt;
  }
  s.bits = bits;
  s.nBits = nBits;
  s.maxCode = maxCode;
  s.freeEnt = freeEnt;
}

}  // namespace

void LzwCompressManyColors(int initBits, const LzwSink& sink, const uint8_t* pixels, size_t count) {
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

  LzwOutput output(sink);
  CodePacker packer{output, LzwBits{}, initBits, initBits, LzwMaxCodeFor(initBits), clearCode + 2, clearCode};
  packer.bits.out = output.raw.data();
  // A pixel adds at most a code and a clear code.
  std::vector<uint16_t> codeBuf(2 * kChunk + 2);
  uint16_t* const codes = codeBuf.data();
  c.at.codes = codes;
  *c.at.codes++ = static_cast<uint16_t>(clearCode);

  c.end = pixels + count;
  if (count > 0) {
    c.at.prefix = pixels[0];
    c.at.p = pixels + 1;
    c.stop = std::min(c.end, c.at.p + kChunk);
    if (LzwRunFollows(c.at.p, c.end, pixels[0])) CodeRun(c, pixels[0]);
  }
  const uint8_t* const fastEnd = count > 4 ? c.end - 4 : pixels;
  while (count > 0) {
    while (c.at.p < c.stop) {
      // Each pixel adds at most one code, so the table cannot fill up
      // within `room` pixels.
      const uint8_t* fastStop = std::min(c.stop, fastEnd);
      const size_t room = kCodeLimit - c.at.freeEnt;
      if (fastStop > c.at.p && static_cast<size_t>(fastStop - c.at.p) > room) fastStop = c.at.p + room;
      if (fastStop > c.at.p)
        FastSteps(c, fastStop);
      else
        Step(c);
    }
    if (c.at.p == c.end) *c.at.codes++ = static_cast<uint16_t>(c.at.prefix);
    PackCodes(packer, codes, static_cast<size_t>(c.at.codes - codes));
    c.at.codes = codes;
    if (c.at.p == c.end) break;
    c.stop = std::min(c.end, c.at.p + kChunk);
  }
  if (count == 0) PackCodes(packer, codes, static_cast<size_t>(c.at.codes - codes));  // the clear code alone

  LzwPutBits(output, packer.bits, clearCode + 1, packer.nBits);  // end code
  LzwFinish(output, packer.bits);
}
