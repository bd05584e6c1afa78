// Registration: what the plug-in tells the host when it is loaded, and the
// record that remembers the user's entries while it stays loaded.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "anim/StateFile.h"
#include "plugin/EffectDialogData.h"
#include "plugin/MessageBox.h"
#include "plugin/PluginApi.h"
#include "plugin/PluginResources.h"
#include "plugin/Registration.h"

#if defined(AGIF_STILL)
static const char kMenuText[] = "KV+T AGIF-1 Add Still...";
#elif defined(AGIF_MOTION)
static const char kMenuText[] = "KV+T AGIF-2 Add Motion...";
#else
#error "Build the plug-in with AGIF_STILL or AGIF_MOTION"
#endif

static void CopyText(char (&field)[100], const char* text) { snprintf(field, sizeof field, "%s", text); }

static EffectDialogData* AllocateDialogData() { return new (std::nothrow) EffectDialogData(); }

// Tests replace the allocation to see the failure path.
static DialogDataAllocator gAllocateDialogData = AllocateDialogData;

void SetDialogDataAllocator(DialogDataAllocator allocate) {
  gAllocateDialogData = allocate ? allocate : AllocateDialogData;
}

extern "C" __attribute__((visibility("default"))) int32_t InitilizePlugin(PluginInfo* info) {
  PmRegisterModuleResources(PluginResources());

  info->optionByte = 0;
  CopyText(info->entryName, "PluginEntryPoint");
  CopyText(info->menuText, kMenuText);
  CopyText(info->operationText, "No operation");

#if defined(AGIF_STILL)
  // A half-built animation does not survive the next registration of Add Still.
  RemoveStateFile(DefaultStateFileAccess());
#endif

  EffectDialogData* data = gAllocateDialogData();
  if (data == nullptr) {
    char text[260] = "";
    WinLoadString(info->hab, info->hmodPlugin, kLoadFailureString, sizeof text, text);
    ShowErrorMessage("%s", text);
    return -1;
  }
  // Never freed while the plug-in is loaded: the host keeps handing it back.
  // The module owns every record it made, so unloading it frees them.
  static std::vector<std::unique_ptr<EffectDialogData>> records;
  records.emplace_back(data);
  info->pluginData = data;
  return 0;
}
