// The host's image readers (PNG, JPEG, binary PPM/PGM) on arbitrary bytes: the
// input is written as a file and read as the host reads it, once for the size
// alone and once in full. A read either fails with a sentence naming the file,
// or gives a picture of a permitted size whose pixel buffer matches it. A PNG
// is also read a row at a time, as --optimize compares images: its rows are
// the full read's, where both read the whole file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/readers/ImageFile.h"
#include "tests/fuzz/ScratchDir.h"

namespace {

constexpr uint64_t kMaxPixels = uint64_t(1) << 20;  // keeps every input's memory small
const char kPath[] = "input.img";

void Fail(const std::string& what) {
  fprintf(stderr, "image reader fuzz: %s\n", what.c_str());
  std::abort();
}

bool Read(bool headerOnly, HostPicture& picture) {
  ImageReadOptions options;
  options.maxPixels = kMaxPixels;
  options.headerOnly = headerOnly;
  std::string error;
  bool ok = ReadImageFile(kPath, options, picture, error);
  if (!ok) {
    if (error.rfind(kPath, 0) != 0) Fail("an error that does not name the file: " + error);
    if (!picture.pixels.empty() || picture.width != 0 || picture.height != 0) Fail("a failed read left a picture");
    return false;
  }
  if (picture.width < 1 || picture.height < 1 || picture.width > kMaxImageSide || picture.height > kMaxImageSide)
    Fail("a side outside 1..65535");
  const uint64_t pixels = uint64_t(picture.width) * uint64_t(picture.height);
  if (pixels > kMaxPixels) Fail("more pixels than the limit");
  if (!headerOnly && picture.pixels.size() != pixels * 3) Fail("the pixel buffer does not match the size");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzScratchDir();
  FILE* f = fopen(kPath, "wb");
  if (f == nullptr) Fail("cannot write the input file");
  if (size > 0 && fwrite(data, 1, size, f) != size) Fail("short write");
  fclose(f);

  HostPicture header, full;
  const bool headerOk = Read(true, header);
  const bool fullOk = Read(false, full);
  if (fullOk && !headerOk) Fail("the size could not be read from a file that reads in full");
  if (fullOk && (full.width != header.width || full.height != header.height)) Fail("the two reads disagree on the size");

  PngRows rows = OpenPngRows(kPath, kMaxPixels);
  if (!rows) return 0;
  const int32_t w = PngRowsWidth(*rows), h = PngRowsHeight(*rows);
  const int channels = PngRowsChannels(*rows);
  if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) > kMaxPixels || (channels != 3 && channels != 4))
    Fail("a row reader of a size or layout outside the limits");
  std::vector<uint8_t> row(size_t(w) * size_t(channels));
  for (int32_t y = 0; y < h; ++y) {
    if (!ReadPngRow(*rows, row.data())) return 0;
    if (!fullOk || channels != 3) continue;
    if (full.width != w || full.height != h) Fail("the row reader and the full read disagree on the size");
    const uint8_t* whole = full.pixels.data() + size_t(h - 1 - y) * size_t(w) * 3;
    if (std::memcmp(whole, row.data(), row.size()) != 0) Fail("a row differs from the full read's");
  }
  if (ReadPngRow(*rows, row.data())) Fail("a row past the last");
  return 0;
}
