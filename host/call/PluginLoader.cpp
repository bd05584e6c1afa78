// dlopen, register, find the entry point by the name registration hands back.
#include "host/call/PluginLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>

#include "pm/Resources.h"

namespace {

// The loaded plug-ins, for the life of the program: their records (and what
// they own) stay reachable, as in a host editor that never unloads them.
std::deque<LoadedPlugin>& LoadedPlugins() {
  static std::deque<LoadedPlugin> plugins;
  return plugins;
}

}  // namespace

std::string ProgramDirectory() {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", &buffer[0], buffer.size() - 1);
  if (n <= 0) return ".";
  buffer.resize(size_t(n));
  size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : buffer.substr(0, slash);
}

std::string PluginDirectory() {
  const char* dir = std::getenv("AGIF_PLUGIN_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  // Installed, the plug-ins are in lib/agif beside bin/agif.
  const std::string beside = ProgramDirectory();
  const std::string installed = beside + "/../lib/agif";
  if (access((beside + "/agstill.so").c_str(), F_OK) != 0 && access((installed + "/agstill.so").c_str(), F_OK) == 0)
    return installed;
  return beside;
}

const LoadedPlugin* LoadPlugin(const std::string& dir, const char* fileName, std::string& error) {
  LoadedPlugin plugin;
  plugin.path = dir + "/" + fileName;
  plugin.handle = dlopen(plugin.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (plugin.handle == nullptr) {
    const char* raw = dlerror();
    std::string why = raw ? raw : "unknown reason";
    if (why.compare(0, plugin.path.size() + 2, plugin.path + ": ") == 0) why.erase(0, plugin.path.size() + 2);
    error = plugin.path + ": cannot load the plug-in (" + why + ")";
    return nullptr;
  }
  auto initialize = reinterpret_cast<InitilizePluginFn>(dlsym(plugin.handle, "InitilizePlugin"));
  if (initialize == nullptr) {
    error = plugin.path + ": not a plug-in: it does not export InitilizePlugin";
    dlclose(plugin.handle);
    return nullptr;
  }
  plugin.hmodPlugin = PmModuleFromDlHandle(plugin.handle);
  if (plugin.hmodPlugin == NULLHANDLE) {
    error = plugin.path + ": the plug-in carries no resources (no dialog templates or strings)";
    dlclose(plugin.handle);
    return nullptr;
  }
  plugin.info = PluginInfo{};
  plugin.info.hab = 1;
  plugin.info.hmodPlugin = plugin.hmodPlugin;
  if (initialize(&plugin.info) != 0) {
    // The plug-in has shown why in a message box; it is not usable now.
    error = plugin.path + ": the plug-in could not start (InitilizePlugin returned -1)";
    LoadedPlugins().push_back(plugin);  // keep it loaded: it may hold what it allocated
    return nullptr;
  }
  plugin.info.entryName[sizeof plugin.info.entryName - 1] = '\0';
  plugin.info.menuText[sizeof plugin.info.menuText - 1] = '\0';
  plugin.info.operationText[sizeof plugin.info.operationText - 1] = '\0';
  plugin.entry = reinterpret_cast<PluginEntryPointFn>(dlsym(plugin.handle, plugin.info.entryName));
  if (plugin.entry == nullptr) {
    error = plugin.path + ": registration names the entry \"" + plugin.info.entryName +
            "\", which the plug-in does not export";
    LoadedPlugins().push_back(plugin);
    return nullptr;
  }
  LoadedPlugins().push_back(plugin);
  return &LoadedPlugins().back();
}
