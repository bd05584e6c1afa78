// The modal dialog: creation from the template, WM_INITDLG, the posted queue,
// the end of the loop, and what is left afterwards.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/pm/PmTestDialog.h"

namespace {

// Opens modal dialogs through WinDlgBox and checks the messages that arrive, the code that ends
// the loop, and the handles afterwards. The tests set hooks in the shared TestDialog() state, pass
// user steps to RunTestDialog, and then read the log that TestDialogProc kept. SetUp has to come
// first, because it registers the template and wipes the log and hooks left by the test before.
// Two tests go round RunTestDialog: one runs a scripted dialog without a procedure, the other
// checks pointer notifications with a front end of its own.
class DialogManager : public ::testing::Test {
 protected:
  void SetUp() override { hmod = RegisterTestResources(); }
  HMODULE hmod = NULLHANDLE;
};

TEST_F(DialogManager, InitDlgGetsTheCreationParameterAndControlsFollowTheTemplate) {
  int param = 0;
  PmDialogView view;
  TestDialog().onInit = [&](HWND hwnd) {
    EXPECT_TRUE(WinSetWindowPtr(hwnd, QWL_USER, &param));
    // The view is copied while the dialog is open, since its window is gone by the time
    // RunTestDialog returns and the comparison starts.
    EXPECT_EQ(PmQueryDialogView(hwnd, &view), TRUE);
  };
  ULONG result = RunTestDialog({[&](HWND hwnd) {
                                  EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), &param);
                                  EXPECT_EQ(WinQueryWindowPtr(hwnd, 4), nullptr);  // only QWL_USER
                                  PmUserClick(hwnd, DID_OK);
                                }},
                               &param);
  EXPECT_EQ(result, kOkResult);
  ASSERT_FALSE(TestDialog().log.empty());
  EXPECT_EQ(TestDialog().log[0].msg, ULONG{WM_INITDLG});
  EXPECT_EQ(TestDialog().log[0].mp2, &param);

  const PmDialogTemplate* dlg = PmFindDialogTemplate(hmod, kTestDialog);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(view.title, "Test dialog");
  EXPECT_EQ(view.templateId, ULONG{kTestDialog});
  ASSERT_EQ(view.controls.size(), dlg->numControls);
  for (size_t i = 0; i < dlg->numControls; ++i) {
    EXPECT_EQ(view.controls[i].id, dlg->controls[i].id);
    EXPECT_EQ(view.controls[i].kind, dlg->controls[i].kind);
    EXPECT_EQ(view.controls[i].style, dlg->controls[i].style);
    EXPECT_EQ(view.controls[i].y, dlg->controls[i].y);
    // A spin button's text is not compared with the template; its id, kind, style and y still are.
    if (dlg->controls[i].kind != PM_SPINBUTTON) {
      EXPECT_EQ(view.controls[i].text, dlg->controls[i].text);
    }
  }
}

TEST_F(DialogManager, PostedMessagesRunInOrderBeforeTheNextUserAction) {
  TestDialog().onInit = [](HWND hwnd) {
    WinPostMsg(hwnd, WM_USER + 1, MPVOID, MPVOID);
    WinPostMsg(hwnd, WM_USER + 2, MPVOID, MPVOID);
  };
  // Handling WM_USER + 1 while WM_USER + 2 is already queued puts WM_USER + 3 behind it, so the
  // order is 1, 2, 3. Returning false lets TestDialogProc go on with its own handling.
  TestDialog().override = [](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT&) {
    // A message posted while one is handled still comes before the user's step.
    if (msg == WM_USER + 1) WinPostMsg(hwnd, WM_USER + 3, MPVOID, MPVOID);
    return false;
  };
  // The log is copied at the first step because it keeps growing: once the steps run out, WM_CLOSE
  // and WM_COMMAND are added to it.
  std::vector<ULONG> seenAtFirstStep;
  RunTestDialog({[&](HWND) {
    for (const LoggedMessage& m : TestDialog().log) seenAtFirstStep.push_back(m.msg);
  }});
  EXPECT_EQ(seenAtFirstStep, (std::vector<ULONG>{WM_INITDLG, WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_FALSE(WinPostMsg(0x999999, WM_USER, MPVOID, MPVOID));
}

// With no steps, Step returns 0 on its first call. The dialog then gets WM_CLOSE, TestDialogProc
// posts WM_COMMAND with DID_CANCEL, and that command dismisses with kCancelResult (88).
TEST_F(DialogManager, UserWithNothingMoreToDoClosesTheWindow) {
  EXPECT_EQ(RunTestDialog({}), kCancelResult);
  std::vector<ULONG> msgs;
  for (const LoggedMessage& m : TestDialog().log) msgs.push_back(m.msg);
  EXPECT_EQ(msgs, (std::vector<ULONG>{WM_INITDLG, WM_CLOSE, WM_COMMAND}));
  EXPECT_EQ(SHORT1FROMMP(TestDialog().log[2].mp1), USHORT{DID_CANCEL});
}

TEST_F(DialogManager, DialogThatWillNotCloseEndsWithAnError) {
  // Claiming WM_CLOSE as handled keeps TestDialogProc from posting Cancel, so nothing dismisses
  // the dialog. The loop must give up with DID_ERROR instead of waiting forever.
  TestDialog().override = [](HWND, ULONG msg, MPARAM, MPARAM, MRESULT&) { return msg == WM_CLOSE; };
  EXPECT_EQ(RunTestDialog({}), ULONG{DID_ERROR});
}

TEST_F(DialogManager, ExceptionInTheProcedureEndsTheDialogAndStaysInside) {
  TestDialog().override = [](HWND, ULONG msg, MPARAM, MPARAM, MRESULT&) -> bool {
    // Thrown from inside the procedure. If it got out of WinDlgBox, RunTestDialog would not reach
    // the call that uninstalls its local front end.
    if (msg == WM_COMMAND) throw std::runtime_error("boom");
    return false;
  };
  EXPECT_EQ(RunTestDialog({[](HWND hwnd) { PmUserPressEnter(hwnd); }}), ULONG{DID_ERROR});
}

TEST_F(DialogManager, WindowsAreGoneAfterTheDialog) {
  HWND entry = NULLHANDLE;
  TestDialog().onInit = [&](HWND hwnd) {
    // A child handle can be looked up only while the dialog is open, so it is saved here for the
    // checks on stale handles below.
    entry = WinWindowFromID(hwnd, kEntry);
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
  };
  RunTestDialog({[&](HWND hwnd) {
    EXPECT_EQ(PmActiveWindow(), hwnd);
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, kTestDialog), hwnd);
  }});
  // Copied now because the second run overwrites TestDialog().hwnd at its own WM_INITDLG.
  HWND dialog = TestDialog().hwnd;
  ASSERT_NE(entry, NULLHANDLE);
  EXPECT_EQ(WinWindowFromID(dialog, kEntry), NULLHANDLE);
  EXPECT_FALSE(WinSetWindowText(entry, "late"));
  EXPECT_FALSE(WinDismissDlg(dialog, 1));
  EXPECT_FALSE(PmUserClick(dialog, DID_OK));
  EXPECT_EQ(PmActiveWindow(), HWND_DESKTOP);
  // A new dialog gets a new handle: a stale one never reaches it.
  RunTestDialog({});
  EXPECT_NE(TestDialog().hwnd, dialog);
}

TEST_F(DialogManager, PushButtonsSendTheirCommandAndEnterPressesTheDefault) {
  RunTestDialog({[](HWND hwnd) { EXPECT_TRUE(PmUserPressEnter(hwnd)); }});
  // OK dismisses the dialog while WM_COMMAND is handled, so that command is the last entry in the
  // log.
  const LoggedMessage& command = TestDialog().log.back();
  EXPECT_EQ(command.msg, ULONG{WM_COMMAND});
  EXPECT_EQ(SHORT1FROMMP(command.mp1), USHORT{DID_OK});
  EXPECT_EQ(SHORT1FROMMP(command.mp2), USHORT{CMDSRC_PUSHBUTTON});
}

TEST_F(DialogManager, DefaultProcedureEndsWithTheButtonOrCancelOnClose) {
  struct Case {
    std::vector<PmScriptAction> actions;
    ULONG result;
  } cases[] = {
      {{}, DID_CANCEL},
      {{{PM_CLOSE, 0, "", 0}}, DID_CANCEL},
      {{{PM_CLICK, DID_CANCEL, "", 0}}, DID_CANCEL},
      {{{PM_ENTER, 0, "", 0}}, DID_OK},
  };
  for (const Case& c : cases) {
    PmScriptedInstall(c.actions);
    // With a null procedure the result is the button's own id, such as DID_OK, and not the 77 or
    // 88 that TestDialogProc gives.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod, kTestDialog, nullptr), c.result);
  }
}

TEST_F(DialogManager, PointerChangesAreSeenByTheFrontEnd) {
  // Static so that the lambda can reach it without a capture; it is cleared because it would keep
  // its values if the test ran again in the same process.
  static std::vector<LONG> seen;
  seen.clear();
  PmFrontEnd fe{};
  fe.pointerChanged = [](void*, LONG id) { seen.push_back(id); };
  PmSetFrontEnd(&fe);
  EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE)));
  EXPECT_EQ(PmCurrentSystemPointer(), SPTR_WAIT);
  EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE)));
  EXPECT_EQ(PmCurrentSystemPointer(), SPTR_ARROW);
  EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 9999, FALSE), NULLHANDLE);
  // A value that is no pointer handle is refused: the arrow stays current and the front end is not
  // told, which is why seen ends with two entries and not three.
  EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0x42));
  EXPECT_EQ(PmCurrentSystemPointer(), SPTR_ARROW);
  EXPECT_EQ(seen, (std::vector<LONG>{SPTR_WAIT, SPTR_ARROW}));
  // fe is a local, so it must be uninstalled before it goes out of scope.
  PmSetFrontEnd(nullptr);
}

}  // namespace
