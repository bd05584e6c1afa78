// The descriptors that whoever started this process handed it (open when it
// started). A GIF name for a descriptor (/dev/stdout, /dev/fd/N) means one of
// these: the call that writes the GIF may be a later process than the one the
// name was typed in, and a descriptor the program opened itself (a state file,
// a captured stream, GIMP's pipes) must never receive the GIF.
//
// The host lists them in the setting kHandedDescriptorsSetting as it starts,
// before it opens anything; a host that sets nothing hands none.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

constexpr const char* kHandedDescriptorsSetting = "AGIF_HANDED_FDS";

// "FD:DEVICE:INODE ..." for every descriptor open now.
inline std::string OpenDescriptorsText() {
  std::string text;
  int listFd = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (list == nullptr) {
    if (listFd >= 0) close(listFd);
    return text;
  }
  while (dirent* entry = readdir(list)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    struct stat st;
    if (end == entry->d_name || *end != '\0' || fd == listFd || fstat(int(fd), &st) != 0) continue;
    text += (text.empty() ? "" : " ") + std::to_string(fd) + ":" + std::to_string(st.st_dev) + ":" +
            std::to_string(st.st_ino);
  }
  closedir(list);
  return text;
}

// Whether `fd` was handed to this process and still is the file it was then.
inline bool IsHandedDescriptor(int fd) {
  const char* setting = std::getenv(kHandedDescriptorsSetting);
  struct stat st;
  if (setting == nullptr || fstat(fd, &st) != 0) return false;
  std::istringstream items(setting);
  std::string item;
  const std::string wanted = std::to_string(fd) + ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  while (items >> item)
    if (item == wanted) return true;
  return false;
}
