#include "host/cli/PrivateStateFolder.h"

#include "host/prep/FrameStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "anim/StateFile.h"
#include "anim/TempFiles.h"
#include "host/call/MadeFolders.h"

namespace {

// Empties the folder open at `dirFd` and removes it from `parentFd` as `name`.
// Raw getdents64, unlinkat and close only: this runs in a signal handler too.
void RemoveFolderAt(int parentFd, const char* name, int dirFd) {
  alignas(8) char buffer[4096];
  for (;;) {
    long n = syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      // struct linux_dirent64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name.
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* entry = buffer + at + 19;
      if (!(entry[0] == '.' && (entry[1] == '\0' || (entry[1] == '.' && entry[2] == '\0'))))
        unlinkat(dirFd, entry, 0);
      at += length;
    }
  }
  unlinkat(parentFd, name, AT_REMOVEDIR);
}

// What the signal handler needs, set before the handlers are installed.
char gParent[PATH_MAX];
char gName[NAME_MAX + 1];
volatile sig_atomic_t gDirFd = -1;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveOnSignal(int sig) {
  const int dirFd = gDirFd;
  if (dirFd >= 0) {
    int parentFd = open(gParent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd >= 0) {
      RemoveFolderAt(parentFd, gName, dirFd);
      close(parentFd);
    }
  }
  // Ends the way the signal would have.
  signal(sig, SIG_DFL);
  raise(sig);
}

// A signal that is ignored (nohup's SIGHUP) stays ignored.
void SetHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

// Whether the folder open at `dirFd` holds nothing but what a build puts
// there: its state file and the state file's temporary files, plain files of
// this user. Anything else means the folder is not only a build's to remove.
bool HoldsOnlyABuildsFiles(int dirFd) {
  // A descriptor of its own: a copy would share the reading position.
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (list == nullptr) {
    if (listFd >= 0) close(listFd);
    return false;
  }
  bool only = true;
  while (dirent* entry = readdir(list)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat info {};
    only = (std::strcmp(name, kStateFileName) == 0 || MatchesTempName(name, kStateTempPattern) ||
            MatchesTempName(name, kGifTempPattern) || MatchesRunGifName(name) || MatchesStoredFrameName(name)) &&
           fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == geteuid();
    if (!only) break;
  }
  closedir(list);
  return only;
}

}  // namespace

std::string RunGifPath(const PrivateStateFolder& folder, size_t run) {
  return folder.path + "/run" + std::to_string(run) + ".gif";
}

bool MatchesRunGifName(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 8 || std::strncmp(name, "run", 3) != 0 || std::strcmp(name + length - 4, ".gif") != 0) return false;
  if (name[3] == '0') return false;  // runs count from 1
  for (size_t i = 3; i < length - 4; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

int RemoveStalePrivateFolders(const std::string& parent) {
  // Only a folder of nothing but a build's files is a build's to remove.
  return RemoveStaleFolders(parent, kBuildFolderPrefix, [](int parentFd, const char* name, int dirFd) {
    if (!HoldsOnlyABuildsFiles(dirFd)) return false;
    RemoveFolderAt(parentFd, name, dirFd);
    return true;
  });
}

bool MakePrivateStateFolder(PrivateStateFolder& folder, std::string& error) {
  const std::string parent = TempParent();
  RemoveStalePrivateFolders(parent);
  std::string path;
  const int fd = MakeLockedFolder(parent, kBuildFolderPrefix, path);
  if (fd < 0) {
    error = "cannot make a private folder for the animation in " + parent + " (" + std::strerror(errno) + ")";
    if (errno == ENOENT || errno == ENOTDIR) error += "; TMPDIR names no folder";
    return false;
  }
  folder.path = path;
  folder.lockFd = fd;
  const size_t slash = folder.path.rfind('/');
  const std::string dirParent = slash == 0 ? "/" : folder.path.substr(0, slash);
  const std::string name = folder.path.substr(slash + 1);
  if (dirParent.size() < sizeof gParent && name.size() < sizeof gName) {
    std::memcpy(gParent, dirParent.c_str(), dirParent.size() + 1);
    std::memcpy(gName, name.c_str(), name.size() + 1);
    gDirFd = fd;
    SetHandlers(RemoveOnSignal);
  }
  setenv(kStateFolderSetting, folder.path.c_str(), 1);
  return true;
}

PrivateStateFolder::~PrivateStateFolder() {
  if (path.empty()) return;
  SetHandlers(SIG_DFL);
  gDirFd = -1;
  unsetenv(kStateFolderSetting);
  const size_t slash = path.rfind('/');
  int parentFd = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd >= 0) {
    RemoveFolderAt(parentFd, path.substr(slash + 1).c_str(), lockFd);
    close(parentFd);
  }
  close(lockFd);
}
