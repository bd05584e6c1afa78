// A module with its own dialog and strings; it registers them as it is loaded.
#include "pm/Resources.h"

namespace {

const PmControlTemplate kControls[] = {
    {1, PM_PUSHBUTTON, "~OK", BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 4, 4, 40, 14},
};
const PmDialogTemplate kDialogs[] = {{7, "Module dialog", FCF_TITLEBAR, 100, 50, kControls, 1}};
const PmStringResource kStrings[] = {{1, "string one of the module"}};
const PmModuleResources kResources = {kDialogs, 1, kStrings, 1};

struct Registrar {
  Registrar() { PmRegisterModuleResources(&kResources); }
} registrar;

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* TestModuleAddress() { return &kResources; }
