#include "anim/GifOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "anim/TempFiles.h"
#include "gif/GifWriter.h"


static std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

static std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

static bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string GifTempName(const std::string& folder, long pid, int attempt) {
  return folder + "/.agif-" + std::to_string(pid) + "-" + std::to_string(attempt) + ".tmp";
}

namespace {

// A name that stands for an open descriptor (/dev/stdout, /dev/fd/N,
// /proc/PID/fd/N, or a link to one): the descriptor number, and whether it is
// one of this process's own.
struct NamedDescriptor {
  int fd;
  bool own;
};

// "/proc/PID/fd" or "/proc/PID/task/TID/fd": the PID, else -1.
long ProcFdFolderOwner(const std::string& folder) {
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
std::optional<NamedDescriptor> DescriptorNamedBy(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    char folder[PATH_MAX];
    if (realpath(FolderOf(path).c_str(), folder) == nullptr) return std::nullopt;
    const std::string base = BaseOf(path);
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

// Writes through `fd` (which this call owns) as it is: no rename, no sync.
GifWriteError WriteInPlace(int fd, const std::function<GifWriteError(FILE*)>& write) {
  FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && f == nullptr) close(fd);
  GifWriteError failure = write(f);
  if (f != nullptr && fclose(f) != 0 && failure == GifWriteError::None) failure = GifWriteError::Io;
  return failure;
}

}  // namespace

GifWriteError WriteGifOutput(const std::string& target, const std::function<GifWriteError(FILE*)>& write) {
  if (std::optional<NamedDescriptor> named = DescriptorNamedBy(target)) {
    // This process's own descriptor is written through a copy, so its offset
    // and append mode hold (`-o /dev/stdout >>log` appends). Another process's
    // is opened without truncating: its offset is not ours to know.
    int fd = named->own ? fcntl(named->fd, F_DUPFD_CLOEXEC, 0)
                        : open(target.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    return WriteInPlace(fd, write);
  }

  std::string path = target;
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe: written in place, never replaced nor created.
    return WriteInPlace(open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC), write);
  }
  if (exists) {
    // Replace what a symbolic link points at, not the link itself.
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) != nullptr) path = resolved;
  }

  // A short name of its own, so that it fits beside a target whose name is as
  // long as a folder entry may be.
  // Those that killed calls left there go first.
  RemoveStaleTempFiles(FolderOf(path), ".agif-", ".tmp", CallStartTime());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = GifTempName(FolderOf(path), long(getpid()), attempt);
    fd = CreateLockedTempFile(temp);
    if (fd < 0 && errno != EEXIST) break;
  }
  FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && f == nullptr) close(fd);
  // The old file's permission bits stay, but never set-user-ID or set-group-ID:
  // the new bytes are not the program that was given them.
  if (f != nullptr && exists) fchmod(fd, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));

  GifWriteError failure = write(f);
  if (f == nullptr) return failure;
  if (failure == GifWriteError::None && (fflush(f) != 0 || fsync(fileno(f)) != 0)) failure = GifWriteError::Io;
  if (fclose(f) != 0 && failure == GifWriteError::None) failure = GifWriteError::Io;
  if (failure == GifWriteError::None && rename(temp.c_str(), path.c_str()) != 0) failure = GifWriteError::Io;
  if (failure != GifWriteError::None) unlink(temp.c_str());
  return failure;
}
