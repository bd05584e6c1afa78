/*
 * Compresses pixel indexes into GIF's form of LZW, written as length-prefixed packets to a stdio
 * stream. LzwCompressReference extends a prefix code while the pair of prefix and next pixel is in
 * the hash table; on a miss it emits the prefix and stores the pair under the next free code.
 * LzwOutputCode packs codes low bits first and hands whole bytes to LzwPacketByte, which calls
 * LzwFlushPacket when a packet is full. They share one LzwState, whose width, special codes and
 * emptied table must be set before the first code goes out.
 */
#include "tests/gif/LzwReference.h"

#include <memory>

namespace {

// Masks for 0..16 valid bits of the accumulator.
constexpr uint32_t kMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

int MaxCodeFor(int nBits) { return static_cast<int>(LzwMaxCodeFor(nBits)); }

}  // namespace

void LzwClearHash(LzwState& s, int slotCount) {
  for (int i = 0; i < slotCount; ++i) s.htab[static_cast<size_t>(i)] = -1;
}

void LzwFlushPacket(LzwState& s) {
  // A zero length byte would end the GIF sub-block chain, so an empty packet writes nothing.
  if (s.packetCount > 0) {
    fputc(s.packetCount, s.stream);
    fwrite(s.packet.data(), 1, static_cast<size_t>(s.packetCount), s.stream);
    s.packetCount = 0;
  }
}

void LzwPacketByte(LzwState& s, uint8_t byte) {
  s.packet[static_cast<size_t>(s.packetCount++)] = byte;
  if (s.packetCount >= kLzwPacketMax) LzwFlushPacket(s);
}

void LzwOutputCode(LzwState& s, int code) {
  s.curAccum &= kMasks[s.curBits];
  if (s.curBits > 0)
    s.curAccum |= static_cast<uint32_t>(code) << s.curBits;
  else
    s.curAccum = static_cast<uint32_t>(code);
  s.curBits += s.nBits;
  while (s.curBits >= 8) {
    LzwPacketByte(s, static_cast<uint8_t>(s.curAccum & 0xFF));
    s.curAccum >>= 8;
    s.curBits -= 8;
  }

  // The width changes after this code went out at the old width.
  if (s.freeEnt > s.maxCode || s.clearFlag) {
    if (s.clearFlag) {
      s.nBits = s.initBits;
      s.maxCode = MaxCodeFor(s.nBits);
      s.clearFlag = false;
    } else {
      // From 3 bits, storing code 7 raises freeEnt to 8; the next code still goes out at 3 bits,
      // and the one after it at 4.
      ++s.nBits;
      s.maxCode = MaxCodeFor(s.nBits);
    }
  }

  if (code == s.eofCode) {
    // The last partial byte goes out padded with zero bits, and curBits may end negative: 5 bits
    // left gives -3.
    while (s.curBits > 0) {
      LzwPacketByte(s, static_cast<uint8_t>(s.curAccum & 0xFF));
      s.curAccum >>= 8;
      s.curBits -= 8;
    }
    LzwFlushPacket(s);
    fflush(s.stream);
  }
}

void LzwClearBlock(LzwState& s) {
  LzwClearHash(s, kLzwHashSize);
  s.freeEnt = s.clearCode + 2;
  s.clearFlag = true;
  LzwOutputCode(s, s.clearCode);
}

void LzwCompressReference(int initBits, FILE* stream, const uint8_t* pixels, size_t count) {
  auto owned = std::make_unique<LzwState>();
  LzwState& s = *owned;
  s.stream = stream;
  s.initBits = initBits;
  s.nBits = initBits;
  s.maxCode = MaxCodeFor(s.nBits);
  s.clearCode = 1 << (initBits - 1);
  s.eofCode = s.clearCode + 1;
  s.freeEnt = s.clearCode + 2;
  LzwClearHash(s, kLzwHashSize);

  int prefix = pixels[0];
  LzwOutputCode(s, s.clearCode);
  for (size_t i = 1; i < count; ++i) {
    const int p = pixels[i];
    const int32_t key = (p << kLzwMaxBits) + prefix;
    int slot = (p << 4) ^ prefix;
    if (s.htab[static_cast<size_t>(slot)] == key) {
      prefix = s.codetab[static_cast<size_t>(slot)];
      continue;
    }
    if (s.htab[static_cast<size_t>(slot)] >= 0) {
      // The table size is prime, so this step can reach every slot. From slot 100 the step is
      // 4903, and the probe visits 200, then 300.
      const int step = slot == 0 ? 1 : kLzwHashSize - slot;
      bool found = false;
      do {
        slot -= step;
        if (slot < 0) slot += kLzwHashSize;
        if (s.htab[static_cast<size_t>(slot)] == key) {
          found = true;
          break;
        }
      } while (s.htab[static_cast<size_t>(slot)] >= 0);
      if (found) {
        prefix = s.codetab[static_cast<size_t>(slot)];
        continue;
      }
    }
    LzwOutputCode(s, prefix);
    prefix = p;
    if (s.freeEnt < kLzwCodeLimit) {
      // After a miss, slot is the empty one where the probe stopped, so the pair goes where a
      // later search will find it.
      s.codetab[static_cast<size_t>(slot)] = static_cast<uint16_t>(s.freeEnt++);
      s.htab[static_cast<size_t>(slot)] = key;
    } else {
      LzwClearBlock(s);
    }
  }
  LzwOutputCode(s, prefix);
  LzwOutputCode(s, s.eofCode);
}
