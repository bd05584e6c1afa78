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

void RemoveStaleTempFiles(const std::string& folder, const TempNamePattern& pattern,
                          const struct timespec& callStart) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (!MatchesTempName(name, pattern)) continue;
    const std::string path = folder.empty() || folder == "." ? std::string(name) : folder + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    // Another user's file in a shared folder is never ours, even to root.
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                 (st.st_mtim.tv_sec < callStart.tv_sec ||
                  (st.st_mtim.tv_sec == callStart.tv_sec && st.st_mtim.tv_nsec < callStart.tv_nsec));
    // Holding its lock, the name must still lead to the file that was locked:
    // another clean-up may have removed it and a new call taken the name.
    struct stat named;
    if (stale && flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == st.st_dev && named.st_ino == st.st_ino)
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}
