#include "pm/terminal/TerminalFrontEnd.h"

#include <curses.h>

#include <cstdio>
#include <list>
#include <string>

#include "pm/terminal/DialogInput.h"
#include "pm/terminal/DrawDialog.h"
#include "pm/terminal/Keys.h"
#include "pm/terminal/MessageBoxView.h"
#include "pm/terminal/Screen.h"

namespace {

struct Terminal {
  std::list<TermDialogState> dialogs;  // open dialogs, the innermost last; nodes stay put
  std::vector<PmScriptAction> prefill;
};

Terminal& Term() {
  static Terminal terminal;
  return terminal;
}

TermDialogState* StateOf(HWND hwnd) {
  for (TermDialogState& state : Term().dialogs)
    if (state.hwnd == hwnd) return &state;
  return nullptr;
}

void Prefill(HWND hwnd) {
  std::vector<PmScriptAction> actions;
  actions.swap(Term().prefill);
  PmPrefillDialog(hwnd, actions);
}

void DialogStarted(void*, HWND hwnd) {
  Prefill(hwnd);
  PmDialogView view;
  if (!PmQueryDialogView(hwnd, &view)) return;
  Term().dialogs.push_back(TermStartDialogState(view));
}

void DialogEnded(void*, const PmDialogView& finalView, ULONG) {
  auto& dialogs = Term().dialogs;
  dialogs.remove_if([&](const TermDialogState& s) { return s.hwnd == finalView.hwnd; });
  if (dialogs.empty()) TermScreenLeave();
}

// Paints the innermost open dialog, if any.
void DrawTopDialog() {
  auto& dialogs = Term().dialogs;
  if (dialogs.empty()) return;
  PmDialogView view;
  if (PmQueryDialogView(dialogs.back().hwnd, &view)) TermDrawDialog(view, dialogs.back());
}

int UserAction(void*, HWND hwnd) {
  TermDialogState* state = StateOf(hwnd);
  if (state == nullptr) {
    // A dialog that opened before the front end was installed.
    PmDialogView view;
    if (!PmQueryDialogView(hwnd, &view)) return 0;
    Term().dialogs.push_back(TermStartDialogState(view));
    state = &Term().dialogs.back();
  }
  // Without a usable terminal nobody can answer: the dialog is closed.
  if (!TermScreenEnter()) return 0;
  for (;;) {
    PmDialogView view;
    if (!PmQueryDialogView(hwnd, &view)) return 0;
    TermDrawDialog(view, *state);
    TermPlaceCursor(view, *state);
    refresh();
    TermKey key = TermReadKey();
    // With the terminal gone the dialog manager closes the dialog, and ends it
    // if it will not close.
    if (key.kind == TERM_KEY_GONE) return 0;
    if (TermDialogKey(view, *state, key)) return 1;
  }
}

ULONG MessageBox(void*, HWND, const char* text, const char* caption, ULONG) {
  std::string shown = text != nullptr ? text : "";
  std::string title = caption != nullptr && *caption != '\0' ? caption : kTermDefaultMessageTitle;
  if (!TermScreenEnter()) {
    // Still tell the person, on the error stream.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), shown.c_str());
    return MBID_OK;
  }
  TermRunMessageBox(shown, title, DrawTopDialog);
  if (Term().dialogs.empty()) TermScreenLeave();
  return MBID_OK;
}

void PointerChanged(void*, LONG id) {
  // The action behind OK is at work: its progress goes to the plain terminal.
  if (id == SPTR_WAIT) TermScreenLeave();
}

}  // namespace

PMCXX bool PmTerminalInstall() {
  try {
    if (!TermScreenOpen()) return false;
    Term().dialogs.clear();
    PmFrontEnd fe{};
    fe.userAction = UserAction;
    fe.messageBox = MessageBox;
    fe.dialogStarted = DialogStarted;
    fe.dialogEnded = DialogEnded;
    fe.pointerChanged = PointerChanged;
    PmSetFrontEnd(&fe);
    return true;
  } catch (...) {
    return false;
  }
}

PMCXX void PmTerminalUninstall() {
  try {
    PmSetFrontEnd(nullptr);
    Term().dialogs.clear();
    Term().prefill.clear();
    TermScreenClose();
  } catch (...) {
  }
}

PMCXX void PmTerminalPrefill(const std::vector<PmScriptAction>& actions) {
  try {
    Term().prefill = actions;
  } catch (...) {
  }
}
