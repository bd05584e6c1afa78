// A small dialog of the test program's own, a procedure that logs what it is
// sent, and a front end that hands the open dialog to the test.
#pragma once

#include <functional>
#include <vector>

#include "pm/FrontEnd.h"
#include "pm/ScriptedFrontEnd.h"

enum : USHORT {
  kTestDialog = 10,
  kEntry = 10,
  kMle = 11,
  kAutoCheck = 20,
  kPlainCheck = 21,
  kRadioA1 = 31,
  kRadioA2 = 32,
  kRadioA3 = 33,
  kRadioB1 = 41,
  kRadioB2 = 42,
  kSpin = 50,
  kLabel = 60,
};

// OK ends the test dialog with this code, Cancel with the other.
constexpr ULONG kOkResult = 77;
constexpr ULONG kCancelResult = 88;

struct LoggedMessage {
  ULONG msg;
  MPARAM mp1, mp2;
};

struct TestDialogState {
  std::vector<LoggedMessage> log;
  HWND hwnd = NULLHANDLE;
  // Called at WM_INITDLG (after the log entry), as a plug-in fills its fields.
  std::function<void(HWND)> onInit;
  // Replaces the procedure's own handling when set; return true when handled.
  std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)> override;
};

TestDialogState& TestDialog();  // cleared by RegisterTestResources

// Registers the program's resources (once) and clears the dialog state.
HMODULE RegisterTestResources();

// Logs every message; WM_CLOSE posts Cancel as the plug-ins do; OK and Cancel dismiss.
MRESULT TestDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the test dialog with a front end whose steps are `steps` in turn (each
// gets the open dialog); then the user has nothing more to do.
ULONG RunTestDialog(const std::vector<std::function<void(HWND)>>& steps, void* createParams = nullptr);

const PmControlView* ControlOf(const PmDialogView& view, USHORT id);
