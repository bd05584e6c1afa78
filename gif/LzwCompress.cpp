// LzwCompress: the same greedy LZW as LzwCompressReference, code for code,
// with a faster dictionary. The hash only ever stops at the pair's own slot or
// at an empty one, so any exact (prefix, pixel) -> code map gives the same
// codes; here it is a dense table indexed by prefix * stride + pixel, cleared
// by undoing only the entries made since the last clear.

#include <array>
#include <cstring>
#include <vector>

#include "gif/Lzw.h"
#include "gif/LzwReference.h"

namespace {

constexpr size_t kRawChunks = 256;                      // sub-blocks gathered per fwrite
constexpr size_t kRawCap = kRawChunks * kLzwPacketMax;  // code bytes before framing
constexpr size_t kRawSlack = 16;                        // room for the 8-byte stores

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

int MaxCodeFor(int nBits) { return nBits == kLzwMaxBits ? kLzwCodeLimit : (1 << nBits) - 1; }

uint8_t OrOfAll(const uint8_t* pixels, size_t count) {
  uint8_t acc = 0;
  for (size_t i = 0; i < count; ++i) acc |= pixels[i];
  return acc;
}

}  // namespace

void LzwCompress(int initBits, FILE* stream, const uint8_t* pixels, size_t count) {
  const uint32_t clearCode = 1u << (initBits - 1);
  const uint32_t eofCode = clearCode + 1;

  // Rows of the dense table are as wide as the pixel alphabet: small for
  // few-colour images, so the table stays in cache. Pixels outside the
  // promised range make no valid image, but get full rows so that no index
  // leaves the table.
  int strideBits = initBits - 1;
  if (strideBits > 8 || OrOfAll(pixels, count) >= clearCode) strideBits = 8;
  std::vector<uint16_t> table(static_cast<size_t>(kLzwCodeLimit) << strideBits, 0);  // 0: no entry
  std::array<uint32_t, kLzwCodeLimit> made{};  // table slots filled since the last clear
  size_t madeCount = 0;

  std::vector<uint8_t> rawBuf(kRawCap + kRawSlack);
  std::vector<uint8_t> framed;
  uint8_t* const raw = rawBuf.data();
  size_t rawLen = 0;

  int nBits = initBits;
  uint32_t maxCode = static_cast<uint32_t>(MaxCodeFor(nBits));
  uint32_t freeEnt = clearCode + 2;
  uint64_t accum = 0;  // bits not yet stored, oldest lowest
  int accBits = 0;

  // Only an out-of-range pixel can be wider than the code; its high bits
  // are dropped so they cannot spoil the codes after it.
  auto put = [&](uint32_t code) {
    accum |= static_cast<uint64_t>(code & ((1u << nBits) - 1)) << accBits;
    accBits += nBits;
    std::memcpy(raw + rawLen, &accum, sizeof accum);
    rawLen += static_cast<size_t>(accBits >> 3);
    accum >>= accBits & ~7;
    accBits &= 7;
    if (rawLen >= kRawCap) rawLen = FlushRaw(stream, raw, rawLen, framed, false);
  };
  // Width grows after the code written while the next free code is 2^n.
  auto putCode = [&](uint32_t code) {
    put(code);
    if (freeEnt > maxCode) {
      ++nBits;
      maxCode = static_cast<uint32_t>(MaxCodeFor(nBits));
    }
  };

  putCode(clearCode);
  if (count == 0) {
    // Nothing to code; the stream is still a valid empty image.
    put(eofCode);
  } else {
    uint16_t* const next = table.data();
    uint32_t prefix = pixels[0];
    const uint8_t* p = pixels + 1;
    const uint8_t* const end = pixels + count;
    while (p < end) {
      const uint32_t px = *p++;
      const uint32_t slot = (prefix << strideBits) | px;
      const uint32_t code = next[slot];
      if (code != 0) {
        prefix = code;
        continue;
      }
      putCode(prefix);
      prefix = px;
      if (freeEnt < static_cast<uint32_t>(kLzwCodeLimit)) {
        next[slot] = static_cast<uint16_t>(freeEnt++);
        made[madeCount++] = slot;
      } else {
        // Table full: the clear code goes out at the current width (12),
        // then codes restart at the initial width.
        for (size_t i = 0; i < madeCount; ++i) next[made[i]] = 0;
        madeCount = 0;
        freeEnt = clearCode + 2;
        put(clearCode);
        nBits = initBits;
        maxCode = static_cast<uint32_t>(MaxCodeFor(nBits));
      }
    }
    putCode(prefix);
    put(eofCode);
  }

  if (accBits > 0) raw[rawLen++] = static_cast<uint8_t>(accum);  // zero-padded last byte
  FlushRaw(stream, raw, rawLen, framed, true);
  fflush(stream);
}
