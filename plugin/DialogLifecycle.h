// The dialog's life, from the host's call of PluginEntryPoint to the end of
// the modal dialog, for either plug-in's table. The procedure is instantiated
// per table so that tests can run the real one with a table of their own.
#pragma once

#include <cstdint>

#include "plugin/PluginApi.h"
#include "plugin/PluginKind.h"
#include "pm/pm.h"

MRESULT GenericDialogProcedure(const PluginKind& kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

template <const PluginKind& kind>
MRESULT DialogProcedureOf(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return GenericDialogProcedure(kind, hwnd, msg, mp1, mp2);
}

// Runs the may-open check and the modal dialog; returns the dialog's result
// (0 whichever button closed it) or the result of the message box that
// refused it.
template <const PluginKind& kind>
int32_t LoadGenericDialog(EffectRequest* request) {
  ULONG refusal = 0;
  if (kind.mayOpen != nullptr && !kind.mayOpen(request, refusal)) return static_cast<int32_t>(refusal);
  return static_cast<int32_t>(WinDlgBox(HWND_DESKTOP, request->hwndOwner, DialogProcedureOf<kind>,
                                        request->hmodPlugin, kind.dialogId, request));
}
