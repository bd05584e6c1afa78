// The scripted front end: one list of actions across the dialogs that open, and
// the records it keeps.
#include <gtest/gtest.h>

#include "tests/pm/PmTestDialog.h"

namespace {

// Drives dialogs with a list of scripted actions and checks the results, final views, rejected
// actions and message boxes that are recorded. A test installs its script first, then calls Run,
// which opens the dialog under whatever front end is current; RunTestDialog would put its own in
// place. The records build up across runs until they are cleared or a new script is installed.
// TearDown puts the default front end back so that no script reaches the next test.
class Scripted : public ::testing::Test {
 protected:
  void SetUp() override { hmod = RegisterTestResources(); }
  void TearDown() override { PmSetFrontEnd(nullptr); }
  ULONG Run() { return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestDialogProc, hmod, kTestDialog, nullptr); }
  HMODULE hmod = NULLHANDLE;
};

TEST_F(Scripted, ActionsRunOnAcrossDialogsAndEachRunIsRecorded) {
  // The first three actions end the first dialog through Enter, giving 77. The other four belong
  // to the second, where Cancel gives 88.
  PmScriptedInstall({{PM_TYPE, kEntry, "one", 0},
                     {PM_CLICK, kAutoCheck, "", 0},
                     {PM_ENTER, 0, "", 0},
                     {PM_TYPE, kEntry, "two", 0},
                     {PM_CHECK, kRadioA2, "", 1},
                     {PM_SPIN, kSpin, "", 4},
                     {PM_CLICK, DID_CANCEL, "", 0}});
  EXPECT_EQ(Run(), kOkResult);
  EXPECT_EQ(Run(), kCancelResult);
  // Appending keeps the two runs already recorded, so the third lands at index 2; installing would
  // start the records afresh.
  PmScriptedAppend({{PM_TYPE, kMle, "three", 0}});
  EXPECT_EQ(Run(), kCancelResult);  // closed once the script ran out
  EXPECT_EQ(PmScriptedPendingActions(), 0u);

  const auto& runs = PmScriptedDialogs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].result, kOkResult);
  EXPECT_EQ(ControlOf(runs[0].finalView, kEntry)->text, "one");
  EXPECT_EQ(ControlOf(runs[0].finalView, kAutoCheck)->checked, 1);
  EXPECT_EQ(ControlOf(runs[1].finalView, kEntry)->text, "two");  // a new dialog starts from its template
  EXPECT_EQ(ControlOf(runs[1].finalView, kAutoCheck)->checked, 0);
  EXPECT_EQ(ControlOf(runs[1].finalView, kRadioA2)->checked, 1);
  EXPECT_EQ(ControlOf(runs[1].finalView, kSpin)->spinValue, 4);
  EXPECT_EQ(ControlOf(runs[2].finalView, kMle)->text, "three");
  EXPECT_EQ(runs[2].result, kCancelResult);
  EXPECT_TRUE(PmScriptedRejectedActions().empty());
}

TEST_F(Scripted, ActionsThatCannotBeTakenAreRecorded) {
  // A label takes no typing and no control has id 999, so two actions are rejected. The script
  // still goes on to the third, and "ok" reaches the entry field.
  PmScriptedInstall({{PM_TYPE, kLabel, "x", 0}, {PM_CLICK, 999, "", 0}, {PM_TYPE, kEntry, "ok", 0}});
  Run();
  ASSERT_EQ(PmScriptedRejectedActions().size(), 2u);
  EXPECT_EQ(PmScriptedRejectedActions()[0].id, USHORT{kLabel});
  EXPECT_EQ(PmScriptedRejectedActions()[1].id, 999);
  EXPECT_EQ(ControlOf(PmScriptedDialogs()[0].finalView, kEntry)->text, "ok");
}

TEST_F(Scripted, MessageBoxesAreRecordedAndAnsweredWithOk) {
  PmScriptedInstall({});
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Line one\nline two", nullptr, 0,
                          MB_OK | MB_ERROR | MB_MOVEABLE),
            ULONG{MBID_OK});
  // A message box from inside a dialog is recorded too, in order.
  TestDialog().onInit = [](HWND hwnd) { WinMessageBox(HWND_DESKTOP, hwnd, "from the dialog", "Title", 0, MB_OK); };
  Run();
  const auto& boxes = PmScriptedMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Line one\nline two");
  // The null caption passed above is recorded as an empty string.
  EXPECT_EQ(boxes[0].caption, "");
  EXPECT_EQ(boxes[0].style, ULONG{MB_OK | MB_ERROR | MB_MOVEABLE});
  EXPECT_EQ(boxes[0].owner, HWND_DESKTOP);
  EXPECT_EQ(boxes[1].text, "from the dialog");
  EXPECT_EQ(boxes[1].caption, "Title");
  EXPECT_EQ(boxes[1].owner, TestDialog().hwnd);

  PmScriptedClearRecords();
  EXPECT_TRUE(PmScriptedMessageBoxes().empty());
  EXPECT_TRUE(PmScriptedDialogs().empty());
  // Installing a script starts the records afresh.
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", nullptr, 0, MB_OK);
  PmScriptedInstall({});
  EXPECT_TRUE(PmScriptedMessageBoxes().empty());
}

TEST_F(Scripted, DefaultFrontEndAnswersOkAndClosesDialogsAtOnce) {
  // Without a front end of the test's own, the message box is answered with OK and the dialog is
  // closed, which TestDialogProc turns into Cancel and 88.
  PmSetFrontEnd(nullptr);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", nullptr, 0, MB_OK), ULONG{MBID_OK});
  EXPECT_EQ(Run(), kCancelResult);
}

}  // namespace
