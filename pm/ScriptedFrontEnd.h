// The front end that the command line and the tests use: it plays a list of user
// actions into each dialog and records what it saw.
#pragma once

#include <string>
#include <vector>

#include "pm/FrontEnd.h"

enum PmScriptKind {
  PM_TYPE,    // type `text` into control `id` (replacing its text)
  PM_CHECK,   // set check box `id` to `value`
  PM_CLICK,   // click control `id` (a push button, a radio button, a box)
  PM_SPIN,    // spin `id` by `value` steps
  PM_ENTER,   // press Enter (the default button)
  PM_CLOSE,   // close the window
};

struct PmScriptAction {
  PmScriptKind kind;
  USHORT id;
  std::string text;
  int value;
};

struct PmRecordedMessageBox {
  std::string text;
  std::string caption;  // empty: the system's default title
  ULONG style;
  HWND owner;
};

struct PmRecordedDialog {
  PmDialogView finalView;  // the controls as they were when the dialog ended
  ULONG result;
};

// Installs the scripted front end with the given actions, replacing any earlier
// script and clearing the records. Actions are consumed in order across all the
// dialogs that open; a dialog left open when they run out is closed.
PMCXX void PmScriptedInstall(const std::vector<PmScriptAction>& actions);
// Appends actions to the current script.
PMCXX void PmScriptedAppend(const std::vector<PmScriptAction>& actions);
PMCXX const std::vector<PmRecordedMessageBox>& PmScriptedMessageBoxes();
PMCXX const std::vector<PmRecordedDialog>& PmScriptedDialogs();
// Actions that the dialog could not take (no such control, a label typed into...),
// so that a caller can tell the user what did not happen.
PMCXX const std::vector<PmScriptAction>& PmScriptedRejectedActions();
// Actions not yet played.
PMCXX size_t PmScriptedPendingActions();
PMCXX void PmScriptedClearRecords();

// Plays one action on a dialog as the user would; FALSE when the dialog could not take it.
PMCXX BOOL PmPlayScriptAction(HWND hwndDlg, const PmScriptAction& action);
// Types what the host prepared into a dialog that a person is about to see: every
// action but Enter and Close, which stay the person's.
PMCXX void PmPrefillDialog(HWND hwndDlg, const std::vector<PmScriptAction>& actions);
