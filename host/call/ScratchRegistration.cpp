/*
 * Registers a plug-in from inside a locked, empty temporary folder, then returns to the starting
 * directory, whether or not loading worked. Leftovers of earlier calls are cleared first.
 */
#include "host/call/ScratchRegistration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/call/MadeFolders.h"

void RemoveStaleScratchFolders(const std::string& parent) {
  // rmdir removes only an empty one.
  RemoveStaleFolders(parent, kRegisterFolderPrefix, [](int parentFd, const char* name, int) {
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
  });
}

const LoadedPlugin* LoadPluginInScratch(const std::string& dir, const char* fileName, std::string& error) {
  std::string where = dir;
  char cwd[4096];
  // Made absolute before the directory changes: "plugins" under /work becomes /work/plugins, where
  // it would otherwise be sought in the scratch folder.
  if (!where.empty() && where[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr) where = std::string(cwd) + "/" + where;
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) {
    error = "cannot open the current directory to come back to it";
    return nullptr;
  }
  const std::string parent = TempParent();
  RemoveStaleScratchFolders(parent);
  // This pattern is what the error message shows if no folder could be made, since `scratch` gets
  // the real path only on success.
  std::string scratch = parent + "/" + kRegisterFolderPrefix + "XXXXXX";
  // Held while registration works in it, so that no other call removes it.
  const int lock = MakeLockedFolder(parent, kRegisterFolderPrefix, scratch);
  if (lock < 0 || fchdir(lock) != 0) {
    error = "cannot make a scratch directory to register " + std::string(fileName) + " in (" + scratch + ": " +
            std::strerror(errno) + ")";
    if (lock >= 0) close(lock);
    close(here);
    return nullptr;
  }
  const LoadedPlugin* plugin = LoadPlugin(where, fileName, error);
  bool back = fchdir(here) == 0;
  close(here);
  // Removed while still locked, so no other call can take it for stale first; if registration left
  // files in it, rmdir fails and the folder stays.
  rmdir(scratch.c_str());
  close(lock);
  if (!back) {
    error = "cannot return to the current directory after registering " + std::string(fileName);
    return nullptr;
  }
  return plugin;
}
