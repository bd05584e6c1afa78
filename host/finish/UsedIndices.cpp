#include "host/finish/UsedIndices.h"

#include <array>

#include "gif/Lzw.h"

namespace {

// The codes of the sub-blocks, least significant bit first, at the width
// the caller names.
struct CodeReader {
  const std::vector<uint8_t>& blocks;
  size_t at = 0;    // the next byte of `blocks`
  size_t left = 0;  // bytes left in the sub-block being read
  uint64_t bits = 0;
  int count = 0;  // bits held

  bool Next(int width, uint32_t& code) {
    while (count < width) {
      if (left == 0) {
        if (at >= blocks.size() || blocks[at] == 0) return false;
        left = blocks[at++];
      }
      if (at >= blocks.size()) return false;
      bits |= uint64_t(blocks[at++]) << count;
      count += 8;
      --left;
    }
    code = uint32_t(bits & ((uint64_t(1) << width) - 1));
    bits >>= width;
    count -= width;
    return true;
  }
};

}  // namespace

bool UsedIndicesOf(int codeSize, const std::vector<uint8_t>& subBlocks, size_t pixels, std::vector<bool>& used) {
  used.assign(256, false);
  if (codeSize < 2 || codeSize > 8) return false;
  const uint32_t clear = uint32_t(1) << codeSize, end = clear + 1;
  std::array<uint8_t, kLzwCodeLimit> first{};
  std::array<uint32_t, kLzwCodeLimit> length{};
  for (uint32_t c = 0; c < clear; ++c) first[c] = uint8_t(c), length[c] = 1;
  CodeReader reader{subBlocks};
  int width = codeSize + 1;
  uint32_t next = end + 1;
  uint32_t prev = kLzwCodeLimit;  // none since the last clear
  size_t seen = 0;
  uint32_t code = 0;
  while (reader.Next(width, code)) {
    if (code == clear) {
      width = codeSize + 1;
      next = end + 1;
      prev = kLzwCodeLimit;
      continue;
    }
    if (code == end) break;
    uint8_t head = 0;
    uint32_t size = 0;
    if (code < next && code != end && (code < clear || code > end)) {
      head = first[code];
      size = length[code];
    } else if (code == next && prev != kLzwCodeLimit) {
      head = first[prev];  // the string before and its own first pixel
      size = length[prev] + 1;
    } else {
      return false;
    }
    used[head] = true;
    seen += size;
    if (seen > pixels) return false;
    if (prev != kLzwCodeLimit && next < kLzwCodeLimit) {
      first[next] = first[prev];
      length[next] = length[prev] + 1;
      ++next;
      if (next == (uint32_t(1) << width) && width < kLzwMaxBits) ++width;
    }
    prev = code;
  }
  return seen == pixels;
}
