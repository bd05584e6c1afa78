// The dialog manager: a modal dialog made from a module's template, its loop,
// and its end.
#include "pm/PmState.h"

namespace {

// Until the program sets a limit.
constexpr int kEntryFieldTextLimit = 32;
constexpr int kMleTextLimit = 4096;
constexpr int kSpinTextLimit = 11;

PmWindow& AddWindow() {
  PmState& pm = Pm();
  HWND hwnd = pm.nextHandle++;
  PmWindow& window = pm.windows[hwnd];
  window.hwnd = hwnd;
  return window;
}

HWND CreateDialog(const PmDialogTemplate& dlg, HWND parent, HWND owner, PFNWP proc) {
  PmWindow& dialog = AddWindow();
  dialog.isDialog = true;
  dialog.parent = parent;
  dialog.owner = owner;
  dialog.id = dlg.id;
  dialog.style = dlg.frameStyle;
  dialog.cx = dlg.cx;
  dialog.cy = dlg.cy;
  dialog.text = dlg.title != nullptr ? dlg.title : "";
  dialog.dlgProc = proc;
  HWND hwndDlg = dialog.hwnd;
  for (size_t i = 0; i < dlg.numControls; ++i) {
    const PmControlTemplate& t = dlg.controls[i];
    PmWindow& control = AddWindow();
    control.parent = hwndDlg;
    control.owner = hwndDlg;
    control.id = t.id;
    control.kind = t.kind;
    control.style = t.style;
    control.x = t.x;
    control.y = t.y;
    control.cx = t.cx;
    control.cy = t.cy;
    control.text = t.text != nullptr ? t.text : "";
    if (t.kind == PM_ENTRYFIELD) control.textLimit = kEntryFieldTextLimit;
    if (t.kind == PM_MLE) control.textLimit = kMleTextLimit;
    if (t.kind == PM_SPINBUTTON) {
      control.textLimit = kSpinTextLimit;
      control.spinLow = INT32_MIN;
      control.spinHigh = INT32_MAX;
      PmSpinSetValue(control, 0);
    }
    // `dialog` stays valid: map nodes do not move when others are added.
    dialog.children.push_back(control.hwnd);
  }
  return hwndDlg;
}

HWND FirstTabStop(const PmWindow& dialog) {
  for (HWND child : dialog.children) {
    const PmWindow* control = PmFindWindow(child);
    if (control != nullptr && (control->style & WS_TABSTOP) != 0) return child;
  }
  return NULLHANDLE;
}

void DestroyDialog(HWND hwndDlg) {
  PmState& pm = Pm();
  PmWindow* dialog = PmFindDialog(hwndDlg);
  if (dialog == nullptr) return;
  HWND owner = dialog->owner;
  std::vector<HWND> children = dialog->children;
  for (HWND child : children) {
    PmDropPostedFor(child);
    pm.windows.erase(child);
  }
  PmDropPostedFor(hwndDlg);
  pm.windows.erase(hwndDlg);
  if (pm.activeWindow == hwndDlg) pm.activeWindow = PmFindWindow(owner) != nullptr ? owner : HWND_DESKTOP;
}

ULONG RunModal(HWND hwndDlg) {
  bool closedOnce = false;
  for (;;) {
    PmDispatchPosted(hwndDlg);
    PmWindow* dialog = PmFindDialog(hwndDlg);
    if (dialog == nullptr) return DID_ERROR;
    if (dialog->dismissed) return dialog->result;
    if (PmFrontEndUserAction(hwndDlg) != 0) {
      closedOnce = false;
      continue;
    }
    if (closedOnce) {
      // The user has nothing more to do and the dialog would not close: end it
      // rather than wait for ever.
      WinDismissDlg(hwndDlg, DID_ERROR);
      continue;
    }
    // Nothing more from the user: close the window, as the user would.
    closedOnce = true;
    WinSendMsg(hwndDlg, WM_CLOSE, MPVOID, MPVOID);
  }
}

}  // namespace

PMAPI ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                      void* pCreateParams) {
  HWND hwndDlg = NULLHANDLE;
  ULONG result = PmGuard<ULONG>(DID_ERROR, [&]() -> ULONG {
    const PmDialogTemplate* dlg = PmFindDialogTemplate(hmod, idDlg);
    if (dlg == nullptr) return DID_ERROR;
    if (hwndParent != HWND_DESKTOP && PmFindWindow(hwndParent) == nullptr) return DID_ERROR;
    // The host's own window is not one of ours; such an owner means the desktop.
    HWND owner = PmFindWindow(hwndOwner) != nullptr ? hwndOwner : HWND_DESKTOP;
    hwndDlg = CreateDialog(*dlg, hwndParent, owner, pfnDlgProc);

    PmWindow* dialog = PmFindDialog(hwndDlg);
    PmCallDialogProc(*dialog, WM_INITDLG, (MPARAM)FirstTabStop(*dialog), MPFROMP(pCreateParams));
    PmFrontEndDialogStarted(hwndDlg);
    ULONG code = RunModal(hwndDlg);

    PmDialogView view;
    dialog = PmFindDialog(hwndDlg);
    if (dialog != nullptr) PmFillDialogView(*dialog, view);
    PmFrontEndDialogEnded(view, code);
    return code;
  });
  PmGuard<int>(0, [&] {
    DestroyDialog(hwndDlg);
    return 0;
  });
  return result;
}

PMAPI BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    PmWindow* dialog = PmFindDialog(hwndDlg);
    if (dialog == nullptr) return FALSE;
    dialog->dismissed = true;
    dialog->result = usResult;
    return TRUE;
  });
}

PMAPI MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
  return PmGuard<MRESULT>(MRFROMLONG(0), [&]() -> MRESULT {
    switch (msg) {
      case WM_CLOSE:
        WinDismissDlg(hwnd, DID_CANCEL);
        return MRFROMLONG(0);
      case WM_COMMAND:
        // A push button that its dialog does not handle ends the dialog with its id.
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return MRFROMLONG(0);
      default:
        return MRFROMLONG(0);
    }
  });
}
