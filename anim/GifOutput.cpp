#include "anim/GifOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "anim/HandedDescriptors.h"
#include "anim/TempFiles.h"
#include "frame/RegularFile.h"
#include "gif/GifWriter.h"

// A name is good when the file can be read, or can be created. An existing
// file is never opened for writing here, and a folder is not a file name. Only
// a plain file is opened to test it: a FIFO would wait for a writer, a device
// might act on being opened, so for those the permission bits answer. A new
// name is tested beside it, as the GIF will be made (a temporary file renamed
// to it): creating and removing the name itself could remove a GIF that
// another call put there meanwhile.
bool GifFileNameUsable(const std::string& name) {
  if (name.empty()) return false;
  // A descriptor of this process is one its caller handed it, as for the
  // writer; any other number is a file the program opened itself.
  const std::optional<NamedDescriptor> named = DescriptorNamedBy(name);
  if (named && named->own) return IsHandedDescriptor(named->fd) && IsWritableDescriptor(named->fd);
  struct stat st;
  if (stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode)) {
      int fd = OpenRegularFile(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        return true;
      }
    } else if (access(name.c_str(), R_OK) == 0) {
      return true;
    }
    return access(name.c_str(), W_OK) == 0;
  }
  // A link that leads nowhere is not a name for a new file either.
  if (errno != ENOENT || name.back() == '/' || lstat(name.c_str(), &st) == 0) return false;
  const size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (base == "." || base == ".." || (longest > 0 && base.size() > size_t(longest))) return false;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const std::string test = folder + "/" + TempName(kGifTempPattern, long(getpid()), attempt);
    int fd = CreateLockedTempFile(test);
    if (fd >= 0) {
      unlink(test.c_str());
      close(fd);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

std::string GifTempName(const std::string& folder, long pid, int attempt) {
  return folder + "/" + TempName(kGifTempPattern, pid, attempt);
}

namespace {

// Opens a device, a pipe or another process's descriptor without waiting: a
// FIFO that no program reads is refused at once (the call holds the state
// file's lock, and every later call would wait behind it). The writes then
// block as usual.
int OpenWithoutWaiting(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0) return -1;
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    close(fd);
    return -1;
  }
  return fd;
}

// Writes through `fd` (which this call owns) as it is: no rename, no sync.
GifWriteError WriteInPlace(int fd, const std::function<GifWriteError(FILE*)>& write) {
  FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && f == nullptr) close(fd);
  GifWriteError failure = write(f);
  if (f != nullptr && fclose(f) != 0 && failure == GifWriteError::None) failure = GifWriteError::Io;
  return failure;
}

// The temporary GIF being written, for the signals that end the program part
// way: the file goes with the process instead of staying beside the target.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
char gTempPath[PATH_MAX];
volatile sig_atomic_t gTempActive = 0;
struct sigaction gHandedOn[3];

void RemoveTempOnSignal(int sig) {
  if (gTempActive) unlink(gTempPath);
  // The signal is then handled as it was before (a build removes its private
  // folder, or the program ends): it is blocked in here and arrives on return.
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == sig) sigaction(sig, &gHandedOn[i], nullptr);
  raise(sig);
}

bool GuardTemp(const std::string& temp) {
  if (temp.size() >= sizeof gTempPath) return false;
  std::memcpy(gTempPath, temp.c_str(), temp.size() + 1);
  gTempActive = 1;
  struct sigaction action {};
  action.sa_handler = RemoveTempOnSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &gHandedOn[i]);
    // A signal that is ignored (nohup's SIGHUP) stays ignored.
    if (gHandedOn[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
  return true;
}

void UnguardTemp(bool guarded) {
  if (!guarded) return;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (gHandedOn[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &gHandedOn[i], nullptr);
  gTempActive = 0;
}

}  // namespace

GifWriteError WriteGifOutput(const std::string& target, const std::function<GifWriteError(FILE*)>& write,
                             const std::function<void(const std::string&)>& beforeRename) {
  if (std::optional<NamedDescriptor> named = DescriptorNamedBy(target)) {
    // A descriptor of this process is written through a copy, so its offset
    // and append mode hold (`-o /dev/stdout >>log` appends), but only one
    // that the caller handed it: any other number is a file the program opened
    // itself. Another process's is opened without truncating: its offset is
    // not ours to know.
    int fd = -1;
    if (!named->own)
      fd = OpenWithoutWaiting(target, O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    else if (IsHandedDescriptor(named->fd) && IsWritableDescriptor(named->fd))
      fd = fcntl(named->fd, F_DUPFD_CLOEXEC, 0);
    return WriteInPlace(fd, write);
  }

  std::string path = target;
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe: written in place, never replaced nor created.
    return WriteInPlace(OpenWithoutWaiting(target, O_WRONLY | O_NOCTTY | O_CLOEXEC), write);
  }
  if (exists) {
    // Replace what a symbolic link points at, not the link itself.
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) != nullptr) path = resolved;
  }

  // A short name of its own, so that it fits beside a target whose name is as
  // long as a folder entry may be.
  // Those that killed calls left there go first.
  RemoveStaleTempFiles(FolderOfName(path), kGifTempPattern, CallStartTime());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    temp = GifTempName(FolderOfName(path), long(getpid()), attempt);
    fd = CreateLockedTempFile(temp);
    if (fd < 0 && errno != EEXIST) break;
  }
  // A second descriptor holds the lock from closing the stream until the
  // temporary file has its final name or is gone: unlocked, it would look
  // like a killed call's to another call's clean-up.
  const int lock = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  FILE* f = lock >= 0 ? fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && f == nullptr) {
    unlink(temp.c_str());
    close(fd);
    if (lock >= 0) close(lock);
  }
  // The old file's permission bits stay, but never set-user-ID or set-group-ID:
  // the new bytes are not the program that was given them.
  if (f != nullptr && exists) fchmod(fd, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
  const bool guarded = f != nullptr && GuardTemp(temp);

  GifWriteError failure = write(f);
  if (f == nullptr) return failure;
  if (failure == GifWriteError::None && (fflush(f) != 0 || fsync(fileno(f)) != 0)) failure = GifWriteError::Io;
  if (fclose(f) != 0 && failure == GifWriteError::None) failure = GifWriteError::Io;
  if (failure == GifWriteError::None && beforeRename) beforeRename(temp);
  if (failure == GifWriteError::None && rename(temp.c_str(), path.c_str()) != 0) failure = GifWriteError::Io;
  if (failure != GifWriteError::None) unlink(temp.c_str());
  UnguardTemp(guarded);
  close(lock);
  return failure;
}
