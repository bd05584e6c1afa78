/*
 * Resolves the state file's folder from an environment setting. Unset or empty means the current
 * directory; any other value must be a full path to an existing folder to pass the check.
 */
#include "gimp/StateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "anim/StateFile.h"

namespace {

const char* Setting() {
  const char* folder = std::getenv(kStateFolderSetting);
  return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

}  // namespace

std::string StateFilePath() {
  const char* folder = Setting();
  // A relative value falls back to the current directory here, while CheckStateFolder reports it
  // as an error.
  return std::string(folder != nullptr && folder[0] == '/' ? folder : ".") + "/" + kStateFileName;
}

bool CheckStateFolder(std::string& error) {
  const char* folder = Setting();
  if (folder == nullptr) return true;
  const std::string name = std::string(kStateFolderSetting) + " names " + folder;
  if (folder[0] != '/') {
    error = name + ", which is not a full path; name the folder from the root (/...)";
    return false;
  }
  struct stat info {};
  // stat follows symbolic links, so a link to a folder passes.
  if (stat(folder, &info) != 0) {
    error = name + ", which cannot be used (" + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = name + ", which is not a folder";
    return false;
  }
  return true;
}
