/*
 * Makes temporary folders and clears abandoned ones, using a flock on the folder itself as the
 * sign that its maker still runs. The system drops that lock when the descriptor closes, even in a
 * killed process, so the caller of MakeLockedFolder must keep the returned descriptor open while
 * it uses the folder. The maker waits for the lock; the cleaner only tries it and passes over a
 * folder that is held.
 */
#include "host/call/MadeFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool MatchesMadeFolderName(const char* name, const char* prefix) {
  const size_t p = std::strlen(prefix);
  if (std::strncmp(name, prefix, p) != 0 || std::strlen(name) != p + 6) return false;
  for (const char* at = name + p; *at != '\0'; ++at)
    if (!std::isalnum(static_cast<unsigned char>(*at))) return false;
  return true;
}

std::string TempParent() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

int MakeLockedFolder(const std::string& parent, const char* prefix, std::string& path) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string made = parent + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen letters over the X's in place, so each attempt needs a fresh
    // pattern.
    if (mkdtemp(&made[0]) == nullptr) return -1;
    int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // `opened` is the folder behind the descriptor, `named` what the path leads to now; a removed
    // folder can still be open and locked, so inode and device must agree.
    struct stat opened {}, named {};
    // Another call may have taken the new folder for a stale one before the
    // lock was held: it is gone then, and a new one is made.
    bool kept = fd >= 0 && flock(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
                stat(made.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
    char full[PATH_MAX];
    if (kept && realpath(made.c_str(), full) != nullptr) {
      path = full;
      return fd;
    }
    if (fd >= 0) close(fd);
  }
  errno = EEXIST;
  return -1;
}

int RemoveStaleFolders(const std::string& parent, const char* prefix,
                       bool (*remove)(int parentFd, const char* name, int dirFd)) {
  int removed = 0;
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return 0;
  // closedir closes the descriptor the listing was given, and `parentFd` is still needed for
  // openat and `remove`.
  const int listFd = dup(parentFd);
  DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (list == nullptr && listFd >= 0) close(listFd);
  while (dirent* entry = list != nullptr ? readdir(list) : nullptr) {
    if (!MatchesMadeFolderName(entry->d_name, prefix)) continue;
    const int dirFd = openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) continue;
    struct stat info {};
    // The lock is tried without waiting, and `remove` runs only once it is held.
    if (fstat(dirFd, &info) == 0 && info.st_uid == geteuid() && flock(dirFd, LOCK_EX | LOCK_NB) == 0 &&
        remove(parentFd, entry->d_name, dirFd))
      ++removed;
    close(dirFd);
  }
  if (list != nullptr) closedir(list);
  close(parentFd);
  return removed;
}
