// The scripted front end: one list of user actions played into whichever dialog
// is open, one action per step, and a record of every dialog and message box.
#include "pm/ScriptedFrontEnd.h"

#include "pm/PmState.h"

namespace {

// One instance serves the whole process. `next` is the index of the first action not yet played;
// played actions stay in the list before it, and since the list only grows between installs,
// `next` never passes its end.
struct ScriptState {
  std::vector<PmScriptAction> actions;
  size_t next = 0;
  std::vector<PmRecordedMessageBox> messageBoxes;
  std::vector<PmRecordedDialog> dialogs;
  std::vector<PmScriptAction> rejected;
};

ScriptState& Script() {
  static ScriptState state;
  return state;
}

// Returns 0 once the script is used up and 1 when an action was consumed, whether or not the
// dialog took it.
int UserAction(void*, HWND hwnd) {
  ScriptState& s = Script();
  if (s.next >= s.actions.size()) return 0;
  // Copied: playing it may run the dialog's procedure, which may append actions.
  PmScriptAction action = s.actions[s.next++];
  // `next` has already moved on, so a refused action is recorded and skipped rather than tried
  // again in the next step.
  if (!PmPlayScriptAction(hwnd, action)) Script().rejected.push_back(action);
  return 1;
}

ULONG MessageBox(void*, HWND owner, const char* text, const char* caption, ULONG style) {
  Script().messageBoxes.push_back(PmRecordedMessageBox{text != nullptr ? text : "", caption != nullptr ? caption : "",
                                                       style, owner});
  // The answer is OK whatever buttons `style` asks for; the style is only recorded.
  return MBID_OK;
}

void DialogEnded(void*, const PmDialogView& finalView, ULONG result) {
  Script().dialogs.push_back(PmRecordedDialog{finalView, result});
}

}  // namespace

PMCXX void PmScriptedInstall(const std::vector<PmScriptAction>& actions) {
  PmGuard<int>(0, [&] {
    ScriptState& s = Script();
    // Starting from a fresh state also puts `next` back to 0, so the new script plays from its
    // first action.
    s = ScriptState{};
    s.actions = actions;
    PmFrontEnd fe{};
    fe.userAction = UserAction;
    fe.messageBox = MessageBox;
    fe.dialogEnded = DialogEnded;
    PmSetFrontEnd(&fe);
    return 0;
  });
}

PMCXX void PmScriptedAppend(const std::vector<PmScriptAction>& actions) {
  PmGuard<int>(0, [&] {
    auto& list = Script().actions;
    list.insert(list.end(), actions.begin(), actions.end());
    return 0;
  });
}

// These return the live vectors, not copies: they grow as dialogs run, and a reference to an
// element may not outlive the next record, clear or install.
PMCXX const std::vector<PmRecordedMessageBox>& PmScriptedMessageBoxes() { return Script().messageBoxes; }
PMCXX const std::vector<PmRecordedDialog>& PmScriptedDialogs() { return Script().dialogs; }
PMCXX const std::vector<PmScriptAction>& PmScriptedRejectedActions() { return Script().rejected; }
PMCXX size_t PmScriptedPendingActions() { return Script().actions.size() - Script().next; }

// Leaves the actions and `next` alone, so a script that is under way goes on where it was.
PMCXX void PmScriptedClearRecords() {
  ScriptState& s = Script();
  s.messageBoxes.clear();
  s.dialogs.clear();
  s.rejected.clear();
}

// The kind decides which fields count: `text` only for typing, `value` as on or off for a check
// and as a signed number of steps for a spin, and no `id` for Enter and Close.
BOOL PmPlayScriptAction(HWND hwnd, const PmScriptAction& action) {
  switch (action.kind) {
    case PM_TYPE:
      return PmUserTypeText(hwnd, action.id, action.text.c_str());
    case PM_CHECK:
      return PmUserSetCheck(hwnd, action.id, action.value);
    case PM_CLICK:
      return PmUserClick(hwnd, action.id);
    case PM_SPIN:
      return PmUserSpin(hwnd, action.id, action.value);
    case PM_ENTER:
      return PmUserPressEnter(hwnd);
    case PM_CLOSE:
      return PmUserClose(hwnd);
  }
  return FALSE;
}

// Results are dropped: an action the dialog cannot take is passed over and does not show up among
// the rejected ones.
void PmPrefillDialog(HWND hwnd, const std::vector<PmScriptAction>& actions) {
  for (const PmScriptAction& a : actions)
    if (a.kind != PM_ENTER && a.kind != PM_CLOSE) PmPlayScriptAction(hwnd, a);
}
