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

#include <climits>
#include <cstdlib>
#include <optional>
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

// Whether `fd` can take a GIF: open for writing.
inline bool IsWritableDescriptor(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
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

// The folder and the last part of a name, as the name says them.
inline std::string FolderOfName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

inline std::string BaseOfName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A name that stands for an open descriptor (/dev/stdout, /dev/fd/N,
// /proc/PID/fd/N, or a link to one): the descriptor number, and whether it is
// one of this process's own.
struct NamedDescriptor {
  int fd;
  bool own;
};

// "/proc/PID/fd" or "/proc/PID/task/TID/fd": the PID, else -1.
inline long ProcFdFolderOwner(const std::string& folder) {
  const std::string proc = "/proc/";
  if (folder.compare(0, proc.size(), proc) != 0) return -1;
  std::string rest = folder.substr(proc.size());
  size_t slash = rest.find('/');
  if (slash == std::string::npos || !AllDigits(rest.substr(0, slash))) return -1;
  std::string tail = rest.substr(slash);
  if (tail != "/fd") {
    const std::string task = "/task/";
    if (tail.compare(0, task.size(), task) != 0 || tail.size() < task.size() + 4 ||
        tail.compare(tail.size() - 3, 3, "/fd") != 0 || !AllDigits(tail.substr(task.size(), tail.size() - task.size() - 3)))
      return -1;
  }
  return std::atol(rest.substr(0, slash).c_str());
}

// Follows the name's symbolic links one at a time, stopping at an entry of a
// descriptor folder: those "links" lead to the file behind the descriptor,
// and what the user named is the descriptor.
inline std::optional<NamedDescriptor> DescriptorNamedBy(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    char folder[PATH_MAX];
    if (realpath(FolderOfName(path).c_str(), folder) == nullptr) return std::nullopt;
    const std::string base = BaseOfName(path);
    long owner = ProcFdFolderOwner(folder);
    if (owner >= 0 && AllDigits(base)) return NamedDescriptor{std::atoi(base.c_str()), owner == long(getpid())};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    char link[PATH_MAX];
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return std::nullopt;
    link[n] = '\0';
    path = link[0] == '/' ? std::string(link) : std::string(folder) + "/" + link;
  }
  return std::nullopt;
}
