/*
 * Settles where the animation's state file lives, through one environment variable that the bridge
 * and the plug-ins share. The folder check has to run before the path is asked for or a plug-in
 * runs, since it may fill in the variable.
 */
#include "gimp/StateFolder.h"

#include <glib/gstdio.h>
#include <libgimp/gimp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "anim/StateFile.h"

namespace {

// An empty value counts as unset.
const char* Setting() {
  const char* folder = std::getenv(kStateFolderSetting);
  return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

}  // namespace

std::string DefaultStateFolder() { return std::string(gimp_directory()) + "/agif"; }

std::string StateFilePath() {
  const char* folder = Setting();
  return std::string(folder != nullptr && folder[0] == '/' ? folder : ".") + "/" + kStateFileName;
}

bool UseStateFolder(std::string& error) {
  if (Setting() == nullptr) {
    const std::string folder = DefaultStateFolder();
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      error = "agif-gimp: the folder for the animation, " + folder + ", cannot be made (" + std::strerror(errno) + ")";
      return false;
    }
    // Set only once the folder exists, so a failure leaves the variable as it was.
    setenv(kStateFolderSetting, folder.c_str(), 1);
  }
  // Read again because setenv may just have given it a value; it cannot be null here.
  const char* folder = Setting();
  const std::string name = std::string(kStateFolderSetting) + " names " + folder;
  if (folder[0] != '/') {
    error = name + ", which is not a full path; name the folder from the root (/...)";
    return false;
  }
  struct stat info {};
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
