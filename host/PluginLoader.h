// Loading and registering the plug-ins, as the host editor does at start.
#pragma once

#include <string>

#include "plugin/PluginApi.h"

constexpr const char* kStillPluginFile = "agstill.so";
constexpr const char* kMotionPluginFile = "agmotion.so";

struct LoadedPlugin {
  std::string path;
  void* handle = nullptr;
  HMODULE hmodPlugin = NULLHANDLE;
  PluginInfo info{};  // as registration left it
  PluginEntryPointFn entry = nullptr;
};

// The folder in AGIF_PLUGIN_DIR, or else the folder of the running program.
std::string PluginDirectory();

// Opens `dir`/`fileName`, registers it (InitilizePlugin with a zeroed
// PluginInfo whose hab is 1 and hmodPlugin is the module) and finds the entry
// that registration names. Plug-ins stay loaded until the program ends, so the
// record returned stays valid. On failure returns null and sets `error` to a
// sentence naming the file.
const LoadedPlugin* LoadPlugin(const std::string& dir, const char* fileName, std::string& error);

// The same, registered from an empty scratch folder and back: registering
// agstill removes the state file of the current folder (as a host that
// starts once per session discards a stale animation), and a host that
// starts anew for every call must not lose the animation in progress that way.
const LoadedPlugin* LoadPluginAside(const std::string& dir, const char* fileName, std::string& error);
