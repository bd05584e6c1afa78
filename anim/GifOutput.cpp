#include "anim/GifOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "gif/GifWriter.h"

static const char* const kIoError = GifWriteErrorText(GifWriteError::Io);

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

const char* WriteGifOutput(const std::string& target, const std::function<const char*(FILE*)>& write) {
  std::string path = target;
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe: written in place, never replaced.
    FILE* f = fopen(target.c_str(), "wb");
    const char* failure = write(f);
    if (f != nullptr && fclose(f) != 0 && failure == nullptr) failure = kIoError;
    return failure;
  }
  if (exists) {
    // Replace what a symbolic link points at, not the link itself.
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) != nullptr) path = resolved;
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = FolderOf(path) + "/." + BaseOf(path) + "." + std::to_string(getpid()) + "." + std::to_string(attempt) +
           ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && f == nullptr) close(fd);
  if (f != nullptr && exists) fchmod(fd, st.st_mode & 07777);  // keep the old file's permissions

  const char* failure = write(f);
  if (f == nullptr) return failure;
  if (failure == nullptr && (fflush(f) != 0 || fsync(fileno(f)) != 0)) failure = kIoError;
  if (fclose(f) != 0 && failure == nullptr) failure = kIoError;
  if (failure == nullptr && rename(temp.c_str(), path.c_str()) != 0) failure = kIoError;
  if (failure != nullptr) unlink(temp.c_str());
  return failure;
}
