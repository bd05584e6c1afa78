// Plain files only, opened without blocking on whatever else holds the name.
#include "frame/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

static int NotRegular(const struct stat& st) {
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return -1;
}

int OpenRegularFile(const char* path, int flags) {
  // Something else than a plain file is not even opened: opening a FIFO waits
  // for its peer (and wakes it), opening a device may act on it.
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return NotRegular(st);
  // Should the name change hands meanwhile, O_NONBLOCK keeps a FIFO from
  // waiting and O_NOCTTY a terminal from becoming ours; fstat then refuses it.
  int fd = open(path, flags | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NotRegular(st);
  }
  if ((flags & O_NONBLOCK) == 0) {
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
      int why = errno;
      close(fd);
      errno = why;
      return -1;
    }
  }
  return fd;
}
