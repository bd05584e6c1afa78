// The window table and the calls that read and change a window's own data.
#include <cstring>

#include "pm/PmState.h"

// The table is built on the first call, so static initialisers in other files can use it whatever
// order they run in.
PmState& Pm() {
  static PmState state;
  return state;
}

// The pointer leads into the table itself: writing through it changes the window, and it must not
// be kept once the window's entry is gone.
PmWindow* PmFindWindow(HWND hwnd) {
  auto& windows = Pm().windows;
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : &it->second;
}

PmWindow* PmFindDialog(HWND hwnd) {
  PmWindow* window = PmFindWindow(hwnd);
  return window != nullptr && window->isDialog ? window : nullptr;
}

// Only a dialog's direct children are searched. Null means that the handle is no dialog or that no
// child has the id.
PmWindow* PmFindControl(HWND hwndDlg, ULONG id) {
  PmWindow* dialog = PmFindDialog(hwndDlg);
  if (dialog == nullptr) return nullptr;
  // Several labels share the id 65535; the first in template order answers.
  for (HWND child : dialog->children) {
    PmWindow* control = PmFindWindow(child);
    // A child handle that is no longer in the table is skipped.
    if (control != nullptr && control->id == id) return control;
  }
  return nullptr;
}

PMAPI BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* p) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    PmWindow* window = PmFindWindow(hwnd);
    // QWL_USER is the only slot there is; another index is refused here and reads as null in
    // WinQueryWindowPtr.
    if (window == nullptr || index != QWL_USER) return FALSE;
    window->user = p;
    return TRUE;
  });
}

// Null can also mean that nothing was stored, so the result alone does not tell a bad handle from
// an empty slot.
PMAPI void* WinQueryWindowPtr(HWND hwnd, LONG index) {
  return PmGuard<void*>(nullptr, [&]() -> void* {
    PmWindow* window = PmFindWindow(hwnd);
    if (window == nullptr || index != QWL_USER) return nullptr;
    return window->user;
  });
}

PMAPI BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    // The desktop has no need of an entry in the table. An unknown handle is refused and the
    // active window stays as it was.
    if (hwnd != HWND_DESKTOP && PmFindWindow(hwnd) == nullptr) return FALSE;
    Pm().activeWindow = hwnd;
    return TRUE;
  });
}

PMCXX HWND PmActiveWindow() { return Pm().activeWindow; }

// The parent is either the desktop, which searches the dialogs, or a dialog, which searches its
// controls; with another window as parent the result is NULLHANDLE.
PMAPI HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  return PmGuard<HWND>(NULLHANDLE, [&]() -> HWND {
    if (hwndParent == HWND_DESKTOP) {
      // The desktop's children are the dialogs; a dialog's id is its template's.
      for (auto& [hwnd, window] : Pm().windows)
        if (window.isDialog && window.id == id) return hwnd;
      return NULLHANDLE;
    }
    PmWindow* control = PmFindControl(hwndParent, id);
    return control == nullptr ? NULLHANDLE : control->hwnd;
  });
}

// The program's own text is not held to the text limit; only typing is.
PMAPI BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    PmWindow* window = PmFindWindow(hwnd);
    if (window == nullptr) return FALSE;
    // Null text clears the window's text.
    window->text = text == nullptr ? "" : text;
    return TRUE;
  });
}

PMAPI LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ buffer) {
  return PmGuard<LONG>(0, [&]() -> LONG {
    if (buffer == nullptr || cchBufferMax <= 0) return 0;
    buffer[0] = '\0';
    PmWindow* window = PmFindWindow(hwnd);
    if (window == nullptr) return 0;
    size_t n = window->text.size();
    // Cut to leave room for the terminator: "Readme" read into a buffer of 4 gives "Rea" and
    // returns 3. A return of 0 may mean an empty text or an unknown window.
    if (n > static_cast<size_t>(cchBufferMax) - 1) n = static_cast<size_t>(cchBufferMax) - 1;
    memcpy(buffer, window->text.data(), n);
    buffer[n] = '\0';
    return static_cast<LONG>(n);
  });
}
