// Module resources. A module is known by its dynamic linker's link map: the
// table it registers lies inside it, and the host's dlopen handle leads to the
// same link map, so both sides name a module by the same HMODULE.
#include <dlfcn.h>
#include <link.h>

#include "pm/PmState.h"

namespace {

HMODULE ModuleContaining(const void* address) {
  Dl_info info;
  struct link_map* linkMap = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&linkMap), RTLD_DL_LINKMAP) == 0 || linkMap == nullptr)
    return NULLHANDLE;
  return reinterpret_cast<HMODULE>(linkMap);
}

// NULLHANDLE names the program itself, as it does for the original calls.
HMODULE MainProgram() {
  void* self = dlopen(nullptr, RTLD_LAZY);
  if (self == nullptr) return NULLHANDLE;
  HMODULE hmod = PmModuleFromDlHandle(self);
  dlclose(self);
  return hmod;
}

const PmModuleResources* FindResources(HMODULE hmod) {
  if (hmod == NULLHANDLE) hmod = MainProgram();
  auto& modules = Pm().modules;
  for (auto it = modules.begin(); it != modules.end(); ++it) {
    if (it->hmod != hmod) continue;
    // A module unloaded since takes its table with it; a later module may even
    // get the same link map. The table's address tells a stale entry.
    if (ModuleContaining(it->resources) != hmod) {
      modules.erase(it);
      return nullptr;
    }
    return it->resources;
  }
  return nullptr;
}

}  // namespace

PMAPI void PmRegisterModuleResources(const PmModuleResources* resources) {
  PmGuard<int>(0, [&] {
    if (resources == nullptr) return 0;
    HMODULE hmod = ModuleContaining(resources);
    if (hmod == NULLHANDLE) return 0;
    for (PmModuleEntry& entry : Pm().modules) {
      if (entry.hmod == hmod) {
        entry.resources = resources;
        return 0;
      }
    }
    Pm().modules.push_back(PmModuleEntry{hmod, resources});
    return 0;
  });
}

PMAPI HMODULE PmModuleFromDlHandle(void* dlHandle) {
  if (dlHandle == nullptr) return NULLHANDLE;
  struct link_map* linkMap = nullptr;
  if (dlinfo(dlHandle, RTLD_DI_LINKMAP, &linkMap) != 0 || linkMap == nullptr) return NULLHANDLE;
  return reinterpret_cast<HMODULE>(linkMap);
}

PMAPI HMODULE PmModuleOfAddress(const void* address) { return ModuleContaining(address); }

PMAPI const PmDialogTemplate* PmFindDialogTemplate(HMODULE hmod, ULONG id) {
  return PmGuard<const PmDialogTemplate*>(nullptr, [&]() -> const PmDialogTemplate* {
    const PmModuleResources* resources = FindResources(hmod);
    if (resources == nullptr) return nullptr;
    for (size_t i = 0; i < resources->numDialogs; ++i)
      if (resources->dialogs[i].id == id) return &resources->dialogs[i];
    return nullptr;
  });
}

PMAPI const char* PmFindString(HMODULE hmod, ULONG id) {
  return PmGuard<const char*>(nullptr, [&]() -> const char* {
    const PmModuleResources* resources = FindResources(hmod);
    if (resources == nullptr) return nullptr;
    for (size_t i = 0; i < resources->numStrings; ++i)
      if (resources->strings[i].id == id) return resources->strings[i].text;
    return nullptr;
  });
}
