/*
 * Writes a prepared frame to a file of its own and reads it back once. KeepFrame puts a fixed
 * header and then the raw pixels under a name made from the frame's index; TakeKeptFrame reads
 * both in the same order and removes the file. Folder and index are all that links the two calls,
 * so an index has to be kept before it is taken.
 */
#include "host/prep/FrameStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kPrefix[] = "frame";
constexpr char kSuffix[] = ".raw";

std::string PathOf(const FrameStore& store, size_t index) {
  return store.folder + "/" + kPrefix + std::to_string(index) + kSuffix;
}

// The size, the holes and the transparent colour, before the pixels.
// Sixteen bytes, no padding: the file is written whole.
struct KeptHeader {
  int32_t width, height;
  uint8_t holes, hasHoles;
  uint8_t transparentColor[3];
  uint8_t unused[3];
};
static_assert(sizeof(KeptHeader) == 16, "the header has padding");

// write may take fewer bytes than it was given, so the rest is offered again; a call broken off by
// a signal (EINTR) is repeated.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file: one shorter than its header promises fails here.
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

}  // namespace

bool MatchesStoredFrameName(const char* name) {
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1, length = std::strlen(name);
  // At least one character must stand between prefix and suffix: "frame.raw" has 9, just 5 + 4,
  // and is refused.
  if (length <= prefix + suffix || std::strncmp(name, kPrefix, prefix) != 0 ||
      std::strcmp(name + length - suffix, kSuffix) != 0)
    return false;
  // A decimal index, without leading zeros (but "0" itself).
  const char* digits = name + prefix;
  const size_t count = length - prefix - suffix;
  if (count > 1 && digits[0] == '0') return false;
  for (size_t i = 0; i < count; ++i)
    if (digits[i] < '0' || digits[i] > '9') return false;
  return true;
}

bool KeepFrame(const FrameStore& store, size_t index, const PreparedFrame& frame, std::string& error) {
  const std::string path = PathOf(store, index);
  // O_EXCL makes the open fail when the file is already there, so a kept frame is never written
  // over.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  KeptHeader header{};
  header.width = frame.picture.width, header.height = frame.picture.height;
  header.holes = frame.holes, header.hasHoles = frame.picture.hasHoles;
  std::memcpy(header.transparentColor, frame.picture.transparentColor, 3);
  const bool written = fd >= 0 && WriteAll(fd, &header, sizeof header) &&
                       WriteAll(fd, frame.picture.pixels.data(), frame.picture.pixels.size());
  // Saved before close, which may set errno itself; the message takes the later errno only when
  // the writing went well and close failed.
  const int saved = errno;
  if ((fd >= 0 && close(fd) != 0) || !written) {
    error = "cannot keep a frame in " + path + " (" + std::strerror(fd >= 0 && written ? errno : saved) + ")";
    unlink(path.c_str());
    return false;
  }
  return true;
}

PreparedFrame TakeKeptFrame(const FrameStore& store, size_t index) {
  const std::string path = PathOf(store, index);
  PreparedFrame frame;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  KeptHeader header{};
  // Checked before the sizes are multiplied: a negative one would turn into a huge size_t.
  bool read = fd >= 0 && ReadAll(fd, &header, sizeof header) && header.width > 0 && header.height > 0;
  if (read) {
    frame.picture.pixels.resize(size_t(header.width) * size_t(header.height) * 3);
    read = ReadAll(fd, frame.picture.pixels.data(), frame.picture.pixels.size());
  }
  if (fd >= 0) close(fd);
  // The file goes whether or not it could be read, so a second take of the same index fails.
  unlink(path.c_str());
  if (!read) {
    frame = PreparedFrame{};
    frame.error = "the frame kept in " + path + " cannot be read back";
    return frame;
  }
  frame.picture.width = header.width, frame.picture.height = header.height;
  frame.picture.hasHoles = header.hasHoles;
  std::memcpy(frame.picture.transparentColor, header.transparentColor, 3);
  frame.holes = header.holes;
  frame.ok = true;
  return frame;
}
