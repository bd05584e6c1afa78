// What stands in for the user. The host installs one front end in libpm; the
// dialog manager asks it for the user's next step while a modal dialog runs, and
// hands it every message box. The scripted front end (pm/ScriptedFrontEnd.h)
// replays a list of actions; the terminal front end draws the dialog for a person.
#pragma once

#include <string>
#include <vector>

#include "pm/Resources.h"

// The state of one control as the user sees it.
struct PmControlView {
  USHORT id;
  PmControlKind kind;
  ULONG style;
  SHORT x, y, cx, cy;        // dialog units, from the template
  std::string text;          // current text (label, entry, spin button text, button caption)
  int checked;               // check boxes and radio buttons: 1 checked, 0 not
  int textLimit;             // entry fields and spin buttons: most characters the user may type
  LONG spinValue, spinLow, spinHigh;  // numeric spin buttons
};

struct PmDialogView {
  HWND hwnd;
  ULONG templateId;
  std::string title;
  SHORT cx, cy;
  std::vector<PmControlView> controls;  // template order
};

struct PmFrontEnd {
  void* context;
  // One user step on the open modal dialog `hwnd`, made through the PmUser* calls
  // below. Returns 0 when the user has nothing more to do while the dialog is
  // still open; the dialog manager then closes the window (WM_CLOSE).
  int (*userAction)(void* context, HWND hwnd);
  // A modal message box; returns the button pressed (MBID_OK).
  ULONG (*messageBox)(void* context, HWND owner, const char* text, const char* caption, ULONG style);
  // Told when a dialog's modal loop starts and when it has ended (the view then holds the final state).
  void (*dialogStarted)(void* context, HWND hwnd);
  void (*dialogEnded)(void* context, const PmDialogView& finalView, ULONG result);
  // Told when the mouse pointer changes.
  void (*pointerChanged)(void* context, LONG systemPointerId);
};

// Installs the front end (copied); null restores the default, which presses no
// key (dialogs are closed at once) and answers every message box with OK.
PMCXX void PmSetFrontEnd(const PmFrontEnd* frontEnd);

// The user's actions on an open dialog. Each returns FALSE when the control does
// not exist or cannot take the action (a label cannot be typed into).
PMCXX BOOL PmUserTypeText(HWND hwndDlg, USHORT id, const char* text);  // replaces the text, cut at the control's limit
PMCXX BOOL PmUserSetCheck(HWND hwndDlg, USHORT id, int checked);       // a check box
PMCXX BOOL PmUserClick(HWND hwndDlg, USHORT id);                        // toggles a box, picks a radio button, presses a push button
PMCXX BOOL PmUserSpin(HWND hwndDlg, USHORT id, int steps);              // spin arrows: +1 up, -1 down
PMCXX BOOL PmUserPressEnter(HWND hwndDlg);                              // presses the default button
PMCXX BOOL PmUserClose(HWND hwndDlg);                                   // the window's close action

// The dialog as it stands, for drawing and for tests.
PMCXX BOOL PmQueryDialogView(HWND hwndDlg, PmDialogView* view);

// The system pointer set last (SPTR_ARROW at start; 0 while hidden).
PMCXX LONG PmCurrentSystemPointer();

// The window made active last (WinSetActiveWindow); HWND_DESKTOP when none.
PMCXX HWND PmActiveWindow();
