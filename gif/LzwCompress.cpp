// LzwCompress: the few-colour coder up to 16 colours, the many-colour coder above.
#include <algorithm>
#include <vector>

#include "gif/Lzw.h"
#include "gif/LzwCoders.h"

namespace {

uint8_t OrOfAll(const uint8_t* pixels, size_t count) {
  uint8_t acc = 0;
  for (size_t i = 0; i < count; ++i) acc |= pixels[i];
  return acc;
}

void Compress(int initBits, const LzwSink& sink, const uint8_t* pixels, size_t count) {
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
  if (alphabetBits <= 4)
    LzwCompressFewColors(initBits, alphabetBits, sink, pixels, count);
  else
    LzwCompressManyColors(initBits, sink, pixels, count);
}

}  // namespace

void LzwCompress(int initBits, FILE* stream, const uint8_t* pixels, size_t count) {
  LzwSink sink;
  sink.stream = stream;
  Compress(initBits, sink, pixels, count);
}

void LzwCompress(int initBits, std::vector<uint8_t>& out, const uint8_t* pixels, size_t count) {
  LzwSink sink;
  sink.bytes = &out;
  Compress(initBits, sink, pixels, count);
}
