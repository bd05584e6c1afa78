// libpm's own state: the window table, the posted-message queue, the installed
// front end and the registered module resources. One thread uses it (the host's
// user-interface thread), so nothing is locked.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "pm/FrontEnd.h"
#include "pm/Resources.h"

// One window: a dialog, or a control that a dialog owns.
struct PmWindow {
  HWND hwnd = NULLHANDLE;
  HWND parent = HWND_DESKTOP;
  HWND owner = HWND_DESKTOP;
  bool isDialog = false;
  ULONG id = 0;  // control id, or the template id of a dialog
  PmControlKind kind = PM_LABEL;
  ULONG style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  std::string text;  // caption, entry text or title
  int checked = 0;
  int textLimit = 0;
  LONG spinValue = 0, spinLow = 0, spinHigh = 0;
  void* user = nullptr;  // QWL_USER

  // Dialogs only.
  PFNWP dlgProc = nullptr;
  std::vector<HWND> children;  // template order
  bool dismissed = false;
  ULONG result = 0;
};

struct PmPostedMessage {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
};

struct PmModuleEntry {
  HMODULE hmod;
  const PmModuleResources* resources;
};

struct PmState {
  std::map<HWND, PmWindow> windows;  // nodes stay put while others come and go
  HWND nextHandle = 0x1000;          // handles are never reused, so a stale one finds nothing
  std::deque<PmPostedMessage> queue;
  HWND activeWindow = HWND_DESKTOP;
  PmFrontEnd frontEnd{};
  LONG systemPointer = SPTR_ARROW;
  std::vector<PmModuleEntry> modules;
};

// Made on first use, so that modules may register from their static initialisers.
PmState& Pm();

PmWindow* PmFindWindow(HWND hwnd);
PmWindow* PmFindDialog(HWND hwnd);
PmWindow* PmFindControl(HWND hwndDlg, ULONG id);

// Control messages (BM_*, EM_*, SPBM_*).
MRESULT PmControlMessage(PmWindow& control, ULONG msg, MPARAM mp1, MPARAM mp2);

// What a click does to a check box or radio button; FALSE for other controls.
BOOL PmClickButton(PmWindow& dialog, PmWindow& control);

// Numeric spin buttons.
void PmSpinSetValue(PmWindow& spin, int64_t value);
bool PmSpinTakeOverText(PmWindow& spin, bool onlyIfValid);

// Calls a dialog's procedure; an exception from it ends the dialog with DID_ERROR.
MRESULT PmCallDialogProc(PmWindow& dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Delivers posted messages in order until the queue is empty or `hwndDlg` is dismissed.
void PmDispatchPosted(HWND hwndDlg);
void PmDropPostedFor(HWND hwnd);

// The installed front end, each call shielded so that nothing escapes libpm.
int PmFrontEndUserAction(HWND hwnd);
ULONG PmFrontEndMessageBox(HWND owner, const char* text, const char* caption, ULONG style);
void PmFrontEndDialogStarted(HWND hwnd);
void PmFrontEndDialogEnded(const PmDialogView& view, ULONG result);
void PmFrontEndPointerChanged(LONG id);

void PmFillDialogView(const PmWindow& dialog, PmDialogView& view);

// Runs `body`; any exception becomes `fallback`: no exception leaves a libpm call.
template <class R, class F>
R PmGuard(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}
