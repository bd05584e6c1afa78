// agif plugins: load and register both plug-ins and show their menu entries.
// Registering agstill deletes the state file of the current directory, so it
// is done from an empty temporary directory: an animation in progress survives.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/Commands.h"

int RunPlugins(const CommandLine&) {
  // A relative AGIF_PLUGIN_DIR means the caller's directory, so it is fixed first.
  std::string dir = PluginDirectory();
  char cwd[4096];
  if (!dir.empty() && dir[0] != '/' && getcwd(cwd, sizeof cwd)) dir = std::string(cwd) + "/" + dir;
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/agif-plugins-XXXXXX";
  int here = open(".", O_RDONLY | O_DIRECTORY);
  if (here < 0 || mkdtemp(&scratch[0]) == nullptr || chdir(scratch.c_str()) != 0) {
    std::fprintf(stderr, "agif: cannot make a scratch directory to register the plug-ins in (%s)\n", scratch.c_str());
    if (here >= 0) close(here);
    return kExitRefused;
  }
  int status = kExitDone;
  for (const char* file : {kStillPluginFile, kMotionPluginFile}) {
    PmScriptedInstall({});
    std::string error;
    const LoadedPlugin* plugin = LoadPlugin(dir, file, error);
    if (plugin == nullptr) {
      for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) std::fprintf(stderr, "%s\n", box.text.c_str());
      std::fprintf(stderr, "agif: %s\n", error.c_str());
      status = kExitRefused;
      continue;
    }
    std::printf("%-12s %-28s entry %s\n", file, plugin->info.menuText, plugin->info.entryName);
  }
  if (fchdir(here) != 0) std::fprintf(stderr, "agif: cannot return to the current directory\n");
  close(here);
  rmdir(scratch.c_str());
  return status;
}
