// agif plugins: load and register both plug-ins and show their menu entries.
// They are registered away from the current folder, so an animation in
// progress survives.
#include <cstdio>

#include "host/call/ScratchRegistration.h"
#include "host/cli/Commands.h"

int RunPlugins(const CommandLine&) {
  int status = kExitDone;
  for (const char* file : {kStillPluginFile, kMotionPluginFile}) {
    PmScriptedInstall({});
    std::string error;
    const LoadedPlugin* plugin = LoadPluginInScratch(PluginDirectory(), file, error);
    if (plugin == nullptr) {
      for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) std::fprintf(stderr, "%s\n", box.text.c_str());
      std::fprintf(stderr, "agif: %s\n", error.c_str());
      status = kExitRefused;
      continue;
    }
    std::printf("%-12s %-28s entry %s\n", file, plugin->info.menuText, plugin->info.entryName);
  }
  return status;
}
