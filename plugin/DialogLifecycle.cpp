// The dialog's life: from the host's call of PluginEntryPoint to the end of the
// modal dialog.
#include "plugin/DialogLifecycle.h"

#include <exception>
#include <new>

#include "plugin/MessageBox.h"
#include "plugin/TellOutcome.h"

static void LoadSystemPointer(LONG id) { WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, id, FALSE)); }

// WM_INITDLG: mp2 is the creation parameter, the request.
static void InitializeGenericDialog(const PluginKind& kind, HWND hwnd, MPARAM mp2) {
  auto* request = static_cast<EffectRequest*>(PVOIDFROMMP(mp2));
  WinSetWindowPtr(hwnd, QWL_USER, request);
  kind.fill(hwnd, *request);
  if (request->NotifyDialogOpened != nullptr) request->NotifyDialogOpened(hwnd);
  WinSetActiveWindow(HWND_DESKTOP, hwnd);
}

static int32_t RunAction(const PluginKind& kind, EffectRequest* request) {
  try {
    return kind.apply(request);
  } catch (const std::bad_alloc&) {
    return TellFailure(ActionMessage::kOutOfMemory, "Not enough memory for this image.");
  } catch (const std::exception& e) {
    return TellFailure(ActionMessage::kOther, e.what());
  }
}

// The dialogs create nothing besides their own window, so closing one needs
// no clean-up of its own.
MRESULT GenericDialogProcedure(const PluginKind& kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* request = static_cast<EffectRequest*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      InitializeGenericDialog(kind, hwnd, mp2);
      return MRFROMLONG(TRUE);
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          LoadSystemPointer(SPTR_WAIT);
          // A refusal keeps the dialog open with the user's entries.
          if (RunAction(kind, request) != 0) {
            WinDismissDlg(hwnd, 0);
            LoadSystemPointer(SPTR_ARROW);
          }
          break;
        case DID_CANCEL:
          WinDismissDlg(hwnd, 0);
          break;
        default:
          break;
      }
      return MRFROMLONG(0);
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

extern "C" __attribute__((visibility("default"))) int32_t PluginEntryPoint(EffectRequest* request) {
  try {
    return LoadGenericDialog<kThisPlugin>(request);
  } catch (...) {
    // Nothing may cross into the host.
    return 0;
  }
}
