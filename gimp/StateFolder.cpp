#include "gimp/StateFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool EnterStateFolder(std::string& error) {
  const char* dir = std::getenv(kStateDirSetting);
  if (dir == nullptr || *dir == '\0') return true;
  if (chdir(dir) == 0) return true;
  error = std::string(kStateDirSetting) + " names the folder " + dir + ", which cannot be entered (" +
          std::strerror(errno) + ")";
  return false;
}
