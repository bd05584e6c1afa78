/*
 * Loads a plug-in while the process's current directory is temporarily a new folder, then returns
 * through a descriptor opened beforehand. The directory belongs to the whole process, so other
 * threads see the change too.
 */
#include "host/ScratchRegistration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

const LoadedPlugin* LoadPluginInScratch(const std::string& dir, const char* fileName, std::string& error) {
  std::string where = dir;
  char cwd[4096];
  // Must happen before chdir, which would change what a relative path means: "plugins" under /work
  // becomes "/work/plugins".
  if (!where.empty() && where[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr) where = std::string(cwd) + "/" + where;
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/agif-register-XXXXXX";
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) {
    error = "cannot open the current directory to come back to it";
    return nullptr;
  }
  if (mkdtemp(&scratch[0]) == nullptr || chdir(scratch.c_str()) != 0) {
    error = "cannot make a scratch directory to register " + std::string(fileName) + " in (" + scratch + ": " +
            std::strerror(errno) + ")";
    close(here);
    return nullptr;
  }
  const LoadedPlugin* plugin = LoadPlugin(where, fileName, error);
  bool back = fchdir(here) == 0;
  close(here);
  // Runs after the return, so a relative TMPDIR resolves again; rmdir removes only an empty
  // folder.
  rmdir(scratch.c_str());
  if (!back) {
    error = "cannot return to the current directory after registering " + std::string(fileName);
    return nullptr;
  }
  return plugin;
}
