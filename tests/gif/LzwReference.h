// The hashed LZW compressor as first designed: a 5003-slot open-addressing
// table with the XOR primary slot and a secondary probe, one code at a time.
// It is the tests' oracle: LzwCompress must produce exactly its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "gif/Lzw.h"

constexpr int kLzwHashSize = 5003;  // a prime above the 4096 codes

// Working state of one compression; every call starts from a fresh one.
struct LzwState {
  FILE* stream = nullptr;
  int initBits = 0;   // w0: minimum code size + 1
  int nBits = 0;      // current code width
  int maxCode = 0;    // 2^nBits - 1, or 4096 at 12 bits
  int clearCode = 0;
  int eofCode = 0;
  int freeEnt = 0;    // next free code
  bool clearFlag = false;
  std::array<int32_t, kLzwHashSize> htab{};    // keys, -1 marks empty
  std::array<uint16_t, kLzwHashSize> codetab{};
  uint32_t curAccum = 0;
  int curBits = 0;
  std::array<uint8_t, kLzwPacketMax> packet{};
  int packetCount = 0;
};

void LzwCompressReference(int initBits, FILE* stream, const uint8_t* pixels, size_t count);

void LzwOutputCode(LzwState& s, int code);
void LzwClearBlock(LzwState& s);
void LzwClearHash(LzwState& s, int slotCount);
void LzwPacketByte(LzwState& s, uint8_t byte);
void LzwFlushPacket(LzwState& s);
