// Resources that a module (a plug-in) carries as data: dialog templates and a
// string table. A module hands its table to libpm once, when it is loaded; libpm
// finds it again through the module handle that the host passes around.
#pragma once

#include "pm/pm.h"

enum PmControlKind : uint8_t {
  PM_GROUPBOX,     // frame with a caption around other controls
  PM_LABEL,        // static text
  PM_ENTRYFIELD,   // one-line entry field
  PM_MLE,          // multi-line entry field
  PM_SPINBUTTON,   // numeric spin button
  PM_CHECKBOX,
  PM_RADIOBUTTON,
  PM_PUSHBUTTON,
};

// One control of a dialog template. Positions and sizes are dialog units with
// (0, 0) at the bottom-left corner of the dialog's client area, as the original
// templates have them.
struct PmControlTemplate {
  USHORT id;
  PmControlKind kind;
  const char* text;  // "~" marks the mnemonic
  ULONG style;
  SHORT x, y, cx, cy;
};

struct PmDialogTemplate {
  ULONG id;
  const char* title;
  ULONG frameStyle;
  SHORT cx, cy;  // dialog units
  const PmControlTemplate* controls;
  size_t numControls;
};

struct PmStringResource {
  ULONG id;
  const char* text;
};

struct PmModuleResources {
  const PmDialogTemplate* dialogs;
  size_t numDialogs;
  const PmStringResource* strings;
  size_t numStrings;
};

// Called by a module before its resources are wanted (as it is loaded or
// registered); calling it again is harmless. The table lives inside the module,
// which is told apart by the table's address; once the module is unloaded its
// table is no longer found.
PMAPI void PmRegisterModuleResources(const PmModuleResources* resources);

// The module handle of a module opened with dlopen (what the host hands to the
// plug-in as hmodPlugin). NULLHANDLE when the handle is not a loaded module.
PMAPI HMODULE PmModuleFromDlHandle(void* dlHandle);

// The module handle of the module that contains the given address (the main
// program included); lets a program that links the plug-in code directly find
// its own resources.
PMAPI HMODULE PmModuleOfAddress(const void* address);

// Lookups for the dialog manager and the front ends; null when absent.
// NULLHANDLE stands for the program itself.
PMAPI const PmDialogTemplate* PmFindDialogTemplate(HMODULE hmod, ULONG id);
PMAPI const char* PmFindString(HMODULE hmod, ULONG id);
