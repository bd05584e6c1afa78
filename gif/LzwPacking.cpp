/*
 * Frames the gathered code bytes as GIF sub-blocks, each a count byte followed by its data, for a
 * stream or a caller's vector. Finishing stores the leftover bits as one last byte before the
 * final flush.
 */
#include "gif/LzwPacking.h"

uint8_t* LzwFlushRaw(LzwOutput& o, uint8_t* end, bool final) {
  uint8_t* const raw = o.raw.data();
  const size_t len = static_cast<size_t>(end - raw);
  const size_t whole = len / kLzwPacketMax;
  const size_t rest = len - whole * kLzwPacketMax;
  // With 600 raw bytes, whole is 2 and rest 92: that frames to 510 bytes, or to 603 when final.
  const size_t blocks = whole + (final && rest > 0 ? 1 : 0);
  const size_t framedSize = whole * (kLzwPacketMax + 1) + (final && rest > 0 ? rest + 1 : 0);
  // Into memory the sub-blocks go straight to the end of the caller's bytes.
  std::vector<uint8_t>& framed = o.sink.bytes != nullptr ? *o.sink.bytes : o.framed;
  const size_t start = o.sink.bytes != nullptr ? framed.size() : 0;
  framed.resize(start + framedSize);
  uint8_t* out = framed.data() + start;
  for (size_t b = 0; b < blocks; ++b) {
    const size_t n = b < whole ? kLzwPacketMax : rest;
    *out++ = static_cast<uint8_t>(n);
    std::memcpy(out, raw + b * kLzwPacketMax, n);
    out += n;
  }
  if (o.sink.bytes == nullptr && out != o.framed.data())
    fwrite(o.framed.data(), 1, static_cast<size_t>(out - o.framed.data()), o.sink.stream);
  if (final) return raw;
  // With no whole block, source and target coincide, which memmove allows and memcpy does not.
  std::memmove(raw, raw + whole * kLzwPacketMax, rest);
  return raw + rest;
}

void LzwFinish(LzwOutput& o, LzwBits& b) {
  if (b.count > 0) *b.out++ = static_cast<uint8_t>(b.accum);
  b.accum = 0;
  b.count = 0;
  b.out = LzwFlushRaw(o, b.out, true);
  if (o.sink.bytes == nullptr) fflush(o.sink.stream);
}
