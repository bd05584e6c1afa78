/*
 * Supplies the dialog, strings and message procedure that the dialog tests share.
 * RegisterTestResources makes the tables known and resets one static state object; RunTestDialog
 * then opens the dialog with a front end that plays the test's steps one by one. TestDialogProc
 * logs into that state and calls the test's hooks as messages arrive. Register before running, and
 * set the hooks in between, since registering clears them.
 */
#include "tests/pm/PmTestDialog.h"

namespace {

constexpr ULONG kLabelStyle = SS_TEXT | WS_VISIBLE | WS_GROUP;
// WS_GROUP marks the start of a group, so the first radio button carries it and the ones after it
// do not.
constexpr ULONG kRadioFirst = BS_AUTORADIOBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kRadio = BS_AUTORADIOBUTTON | WS_VISIBLE;

// Order matters: the radio buttons after A1 and B1 join the group begun there, and tests compare
// controls with this table index by index. Cancel stands before OK, so Enter reaching OK depends
// on BS_DEFAULT and not on position.
const PmControlTemplate kControls[] = {
    {kLabel, PM_LABEL, "Hello", kLabelStyle, 4, 90, 40, 8},
    {kEntry, PM_ENTRYFIELD, "", ES_MARGIN | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 50, 90, 40, 8},
    {kMle, PM_MLE, "", MLS_BORDER | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 4, 60, 90, 24},
    {kAutoCheck, PM_CHECKBOX, "~Auto", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 100, 90, 40, 10},
    {kPlainCheck, PM_CHECKBOX, "~Plain", BS_CHECKBOX | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 100, 78, 40, 10},
    {30, PM_GROUPBOX, "Group A", SS_GROUPBOX | WS_VISIBLE | WS_GROUP, 100, 20, 60, 50},
    {kRadioA1, PM_RADIOBUTTON, "A1", kRadioFirst, 104, 50, 40, 10},
    {kRadioA2, PM_RADIOBUTTON, "A2", kRadio, 104, 40, 40, 10},
    {kRadioA3, PM_RADIOBUTTON, "A3", kRadio, 104, 30, 40, 10},
    {40, PM_LABEL, "Group B", kLabelStyle, 170, 60, 40, 8},
    {kRadioB1, PM_RADIOBUTTON, "B1", kRadioFirst, 170, 50, 40, 10},
    {kRadioB2, PM_RADIOBUTTON, "B2", kRadio, 170, 40, 40, 10},
    {kSpin, PM_SPINBUTTON, "", SPBS_MASTER | SPBS_NUMERICONLY | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 4, 40, 40, 12},
    {DID_CANCEL, PM_PUSHBUTTON, "~Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_GROUP, 50, 4, 40, 14},
    {DID_OK, PM_PUSHBUTTON, "~OK", BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 4, 4, 40, 14},
};
const PmDialogTemplate kDialogs[] = {
    {kTestDialog, "Test dialog", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 220, 100, kControls,
     sizeof kControls / sizeof kControls[0]},
};
// String 2 is present but empty, to be told apart from an id that is missing.
const PmStringResource kStrings[] = {{1, "Hello, world"}, {2, ""}};
// The counts 1 and 2 are written by hand and must follow the tables above.
const PmModuleResources kResources = {kDialogs, 1, kStrings, 2};

struct StepFrontEnd {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
};

int Step(void* context, HWND hwnd) {
  auto* fe = static_cast<StepFrontEnd*>(context);
  if (fe->next >= fe->steps.size()) return 0;
  // next moves on before the step runs, so a step is not repeated if Step is called again from
  // within it.
  fe->steps[fe->next++](hwnd);
  return 1;
}

}  // namespace

TestDialogState& TestDialog() {
  static TestDialogState state;
  return state;
}

HMODULE RegisterTestResources() {
  PmRegisterModuleResources(&kResources);
  // Replacing the whole state also drops hooks that hold references to a finished test's locals.
  TestDialog() = TestDialogState{};
  return PmModuleOfAddress(&kResources);
}

MRESULT TestDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  TestDialogState& t = TestDialog();
  // Logged before the override is asked, so messages that a test swallows are recorded too.
  t.log.push_back(LoggedMessage{msg, mp1, mp2});
  MRESULT result = MRFROMLONG(0);
  if (t.override && t.override(hwnd, msg, mp1, mp2, result)) return result;
  switch (msg) {
    case WM_INITDLG:
      t.hwnd = hwnd;
      if (t.onInit) t.onInit(hwnd);
      return MRFROMLONG(TRUE);
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK) WinDismissDlg(hwnd, kOkResult);
      if (SHORT1FROMMP(mp1) == DID_CANCEL) WinDismissDlg(hwnd, kCancelResult);
      return MRFROMLONG(0);
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

ULONG RunTestDialog(const std::vector<std::function<void(HWND)>>& steps, void* createParams) {
  HMODULE hmod = PmModuleOfAddress(&kResources);
  // One static object serves each run and is reset here, so a run started from inside a step would
  // replace the outer run's steps.
  static StepFrontEnd fe;
  fe = StepFrontEnd{steps, 0};
  PmFrontEnd frontEnd{};
  frontEnd.context = &fe;
  frontEnd.userAction = Step;
  PmSetFrontEnd(&frontEnd);
  ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestDialogProc, hmod, kTestDialog, createParams);
  // frontEnd lives on this stack frame and must be uninstalled before returning.
  PmSetFrontEnd(nullptr);
  return result;
}

// The pointer leads into view.controls and is good only as long as the view is; an id that is not
// there gives null.
const PmControlView* ControlOf(const PmDialogView& view, USHORT id) {
  for (const PmControlView& c : view.controls)
    if (c.id == id) return &c;
  return nullptr;
}
