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

// The folder in AGIF_PLUGIN_DIR, else the folder of the running program, or
// ../lib/agif from it when the plug-ins are there (an installed agif).
std::string PluginDirectory();
// The folder of the running program ("." when it cannot be told).
std::string ProgramDirectory();

// Opens `dir`/`fileName`, registers it (InitilizePlugin with a zeroed
// PluginInfo whose hab is 1 and hmodPlugin is the module) and finds the entry
// that registration names. Plug-ins stay loaded until the program ends, so the
// record returned stays valid. On failure returns null and sets `error` to a
// sentence naming the file.
const LoadedPlugin* LoadPlugin(const std::string& dir, const char* fileName, std::string& error);
