// What tells agstill and agmotion apart. Each plug-in links exactly one table,
// plugin/StillPlugin.cpp or plugin/MotionPlugin.cpp; the rest of plugin/ is
// the same code in both.
#pragma once

#include <cstdint>

#include "plugin/PluginApi.h"
#include "pm/pm.h"

struct PluginKind {
  ULONG dialogId;        // the dialog template to run
  const char* menuText;  // handed to the host at registration
  // What registration does besides making the record; may be null.
  void (*atRegistration)();
  // The record of remembered entries (StillDialogData or MotionDialogData),
  // made once at registration and handed back in every request.
  void* (*newDialogData)();
  void (*deleteDialogData)(void* data);
  // At the dialog's start: stores the dialog window in the record and fills
  // every field.
  void (*fill)(HWND hwndDialog, EffectRequest& request);
  // OK pressed: reads the fields and acts on them. 1 closes the dialog; 0
  // keeps it open (the user has been told why).
  int32_t (*apply)(EffectRequest* request);
  // Before the dialog: whether it may open. When it may not, the user has
  // been told why and `refusal` is the message box's result. Null: always.
  bool (*mayOpen)(EffectRequest* request, ULONG& refusal);
};

extern const PluginKind kThisPlugin;
