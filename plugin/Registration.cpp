// Registration: what the plug-in tells the host when it is loaded, and the
// record that remembers the user's entries while it stays loaded.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "plugin/MessageBox.h"
#include "plugin/PluginApi.h"
#include "plugin/PluginKind.h"
#include "plugin/PluginResources.h"
#include "plugin/Registration.h"

static void CopyText(char (&field)[100], const char* text) { snprintf(field, sizeof field, "%s", text); }

// Tests replace the allocation to see the failure path; null is the plug-in's own.
static DialogDataAllocator gAllocateDialogData = nullptr;

void SetDialogDataAllocator(DialogDataAllocator allocate) { gAllocateDialogData = allocate; }

extern "C" __attribute__((visibility("default"))) int32_t InitilizePlugin(PluginInfo* info) {
  PmRegisterModuleResources(PluginResources());

  info->optionByte = 0;
  CopyText(info->entryName, "PluginEntryPoint");
  CopyText(info->menuText, kThisPlugin.menuText);
  CopyText(info->operationText, "No operation");

  if (kThisPlugin.atRegistration != nullptr) kThisPlugin.atRegistration();

  void* data = gAllocateDialogData != nullptr ? gAllocateDialogData() : kThisPlugin.newDialogData();
  if (data == nullptr) {
    char text[260] = "";
    WinLoadString(info->hab, info->hmodPlugin, kLoadFailureString, sizeof text, text);
    ShowErrorMessage("%s", text);
    return -1;
  }
  // Never freed while the plug-in is loaded: the host keeps handing it back.
  // The module owns every record it made, so unloading it frees them.
  static std::vector<std::unique_ptr<void, void (*)(void*)>> records;
  records.emplace_back(data, kThisPlugin.deleteDialogData);
  info->pluginData = data;
  return 0;
}
