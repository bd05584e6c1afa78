// The host's image readers (PNG, JPEG, binary PPM/PGM) on arbitrary bytes: the
// input is written as a file and read as the host reads it, once for the size
// alone and once in full. A read either fails with a sentence naming the file,
// or gives a picture of a permitted size whose pixel buffer matches it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/ImageFile.h"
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
  return 0;
}
