#include "tests/terminal/RealTemplates.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>

#include "plugin/PluginApi.h"

std::string BinDir() {
  const char* dir = std::getenv("AGIF_PLUGIN_DIR");
  return dir != nullptr ? dir : ".";
}

const PmDialogTemplate* RealTemplate(const std::string& name, ULONG id, std::string& why) {
  std::string path = BinDir() + "/" + name;
  // Kept open: the template lives inside the plug-in.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    why = "cannot load " + path + ": " + (error != nullptr ? error : "?");
    return nullptr;
  }
  // A plug-in hands its resources to libpm when it is registered, as the host does it.
  static std::map<std::string, PluginInfo> registered;  // the plug-in's record stays reachable
  auto init = reinterpret_cast<InitilizePluginFn>(dlsym(handle, "InitilizePlugin"));
  if (init == nullptr) {
    why = path + " exports no InitilizePlugin";
    return nullptr;
  }
  if (registered.count(path) == 0) {
    PluginInfo& info = registered[path];
    info = PluginInfo{};
    info.hab = 1;
    info.hmodPlugin = PmModuleFromDlHandle(handle);
    if (init(&info) != 0) {
      why = path + " refused to register";
      return nullptr;
    }
  }
  const PmDialogTemplate* dlg = PmFindDialogTemplate(PmModuleFromDlHandle(handle), id);
  if (dlg == nullptr) why = path + " has no dialog " + std::to_string(id);
  return dlg;
}
