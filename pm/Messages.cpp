// Sending a message (at once) and posting one (to the queue that the modal loop
// empties, in order, before the user's next step).
#include "pm/PmState.h"

MRESULT PmCallDialogProc(PmWindow& dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc = dialog.dlgProc != nullptr ? dialog.dlgProc : WinDefDlgProc;
  HWND hwnd = dialog.hwnd;
  try {
    return proc(hwnd, msg, mp1, mp2);
  } catch (...) {
    // The procedure cannot go on; end its dialog rather than let the exception through.
    WinDismissDlg(hwnd, DID_ERROR);
    return MRFROMLONG(0);
  }
}

PMAPI MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return PmGuard<MRESULT>(MRFROMLONG(0), [&]() -> MRESULT {
    PmWindow* window = PmFindWindow(hwnd);
    if (window == nullptr) return MRFROMLONG(0);
    if (window->isDialog) return PmCallDialogProc(*window, msg, mp1, mp2);
    return PmControlMessage(*window, msg, mp1, mp2);
  });
}

PMAPI MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return PmGuard<MRESULT>(MRFROMLONG(0), [&]() -> MRESULT {
    PmWindow* control = PmFindControl(hwndDlg, idItem);
    if (control == nullptr) return MRFROMLONG(0);
    return WinSendMsg(control->hwnd, msg, mp1, mp2);
  });
}

PMAPI BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    if (PmFindWindow(hwnd) == nullptr) return FALSE;
    Pm().queue.push_back(PmPostedMessage{hwnd, msg, mp1, mp2});
    return TRUE;
  });
}

void PmDispatchPosted(HWND hwndDlg) {
  auto& queue = Pm().queue;
  for (;;) {
    PmWindow* dialog = PmFindDialog(hwndDlg);
    if (dialog == nullptr || dialog->dismissed || queue.empty()) return;
    PmPostedMessage posted = queue.front();
    queue.pop_front();
    // A message for a window that has gone since is dropped.
    WinSendMsg(posted.hwnd, posted.msg, posted.mp1, posted.mp2);
  }
}

void PmDropPostedFor(HWND hwnd) {
  auto& queue = Pm().queue;
  for (auto it = queue.begin(); it != queue.end();) it = it->hwnd == hwnd ? queue.erase(it) : it + 1;
}
