#include "host/call/AnimationState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "anim/StateFile.h"

// The host does not link the plug-ins' code: it reads the three header
// fields it tells the user about from their places in the file.
std::optional<AnimationState> AnimationInProgress() {
  constexpr size_t kNameAt = 12, kNameField = 512, kNumFramesAt = 528, kFramesStoredAt = 532;
  const char* folder = std::getenv(kStateFolderSetting);
  const std::string path = std::string(folder && *folder == '/' ? folder : ".") + "/" + kStateFileName;
  // A FIFO of that name must not make the call wait.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  unsigned char header[kFramesStoredAt + 4];
  const bool whole = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
  close(fd);
  if (!whole) return std::nullopt;
  auto number = [&](size_t at) {
    int32_t value = 0;
    std::memcpy(&value, header + at, sizeof value);  // little-endian, as this machine
    return int(value);
  };
  const char* name = reinterpret_cast<const char*>(header + kNameAt);
  return AnimationState{std::string(name, strnlen(name, kNameField)), number(kFramesStoredAt), number(kNumFramesAt)};
}
