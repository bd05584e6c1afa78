/*
 * Creates temporary files that stay under an exclusive flock while their descriptor is open, and
 * sweeps a folder for ones nobody holds any more. The kernel drops the lock when a process dies,
 * so a killed writer needs no cleanup of its own. The sweep asks for both an earlier modification
 * time than the caller's start and a free lock.
 */
#include "anim/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

struct timespec CallStartTime() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

int CreateLockedTempFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // Taken for a stale one and removed between its creation and the lock.
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) {
    close(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}

void RemoveStaleTempFiles(const std::string& folder, const char* prefix, const char* suffix,
                          const struct timespec& callStart) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  const size_t p = strlen(prefix), s = strlen(suffix);
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    const size_t n = strlen(name);
    // The length test keeps prefix and suffix from overlapping and leaves at least one character
    // between them.
    if (n <= p + s || strncmp(name, prefix, p) != 0 || strcmp(name + n - s, suffix) != 0) continue;
    const std::string path = folder.empty() || folder == "." ? std::string(name) : folder + "/" + name;
    // O_NONBLOCK keeps a FIFO with a matching name from hanging the open, and O_NOFOLLOW refuses
    // symbolic links.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    bool old = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               (st.st_mtim.tv_sec < callStart.tv_sec ||
                (st.st_mtim.tv_sec == callStart.tv_sec && st.st_mtim.tv_nsec < callStart.tv_nsec));
    // LOCK_NB makes a file still being written fail at once instead of stalling the sweep.
    if (old && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}
