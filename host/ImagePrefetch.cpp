// One reader thread at a time, started per image.
#include "host/ImagePrefetch.h"

#include <system_error>

namespace {

ImageRead ReadNow(const std::string& path, const ImageReadOptions& options) {
  ImageRead read;
  read.ok = ReadImageFile(path, options, read.picture, read.error);
  return read;
}

}  // namespace

void StartImageRead(ImagePrefetch& prefetch, const std::string& path, const ImageReadOptions& options) {
  try {
    prefetch.pending = std::async(std::launch::async, ReadNow, path, options);
  } catch (const std::system_error&) {
    prefetch.ready = ReadNow(path, options);  // no thread to be had: read it here and now
  }
}

ImageRead FinishImageRead(ImagePrefetch& prefetch) {
  if (prefetch.pending.valid()) return prefetch.pending.get();
  ImageRead read = std::move(prefetch.ready);
  prefetch.ready = ImageRead{};
  return read;
}
