/*
 * Compares two PNGs by reading them in step, one row of each in memory, and stops at the first row
 * that settles the answer.
 */
#include "host/prep/SameImages.h"

#include <cstring>
#include <vector>

#include "host/readers/ImageFile.h"

Sameness CompareImageRows(const std::string& a, const std::string& b, uint64_t maxPixels) {
  PngRows first = OpenPngRows(a, maxPixels), second = OpenPngRows(b, maxPixels);
  // Rows with different channel counts cannot be compared byte for byte, so this is undecided
  // rather than different.
  if (!first || !second || PngRowsChannels(*first) != PngRowsChannels(*second)) return Sameness::kUnknown;
  if (PngRowsWidth(*first) != PngRowsWidth(*second) || PngRowsHeight(*first) != PngRowsHeight(*second))
    return Sameness::kDifferent;
  const size_t bytes = size_t(PngRowsWidth(*first)) * size_t(PngRowsChannels(*first));
  std::vector<uint8_t> rowA(bytes), rowB(bytes);
  for (int32_t y = 0; y < PngRowsHeight(*first); ++y) {
    // Damage counts only if reached: an earlier differing row has already returned kDifferent.
    if (!ReadPngRow(*first, rowA.data()) || !ReadPngRow(*second, rowB.data())) return Sameness::kUnknown;
    if (std::memcmp(rowA.data(), rowB.data(), bytes) != 0) return Sameness::kDifferent;
  }
  return Sameness::kSame;
}

bool OpaquePngRows(const std::string& path, uint64_t maxPixels) {
  PngRows rows = OpenPngRows(path, maxPixels);
  return rows && PngRowsChannels(*rows) == 3;
}
