// What the user can do to an open dialog. A front end makes these calls from
// its userAction; they behave as the controls do under a person's hands.
#include "pm/PmState.h"

namespace {

// A dialog that has been dismissed takes no more input.
PmWindow* OpenDialog(HWND hwndDlg) {
  PmWindow* dialog = PmFindDialog(hwndDlg);
  return dialog != nullptr && !dialog->dismissed ? dialog : nullptr;
}

BOOL PressPushButton(HWND hwndDlg, const PmWindow& button) {
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(button.id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  return TRUE;
}

}  // namespace

PMCXX BOOL PmUserTypeText(HWND hwndDlg, USHORT id, const char* text) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    if (OpenDialog(hwndDlg) == nullptr) return FALSE;
    PmWindow* control = PmFindControl(hwndDlg, id);
    if (control == nullptr) return FALSE;
    if (control->kind != PM_ENTRYFIELD && control->kind != PM_MLE && control->kind != PM_SPINBUTTON) return FALSE;
    std::string typed = text != nullptr ? text : "";
    // Typing stops at the limit.
    if (control->textLimit >= 0 && typed.size() > static_cast<size_t>(control->textLimit))
      typed.resize(static_cast<size_t>(control->textLimit));
    control->text = typed;
    return TRUE;
  });
}

PMCXX BOOL PmUserClick(HWND hwndDlg, USHORT id) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    PmWindow* dialog = OpenDialog(hwndDlg);
    if (dialog == nullptr) return FALSE;
    PmWindow* control = PmFindControl(hwndDlg, id);
    if (control == nullptr) return FALSE;
    if (control->kind == PM_PUSHBUTTON) return PressPushButton(hwndDlg, *control);
    return PmClickButton(*dialog, *control);
  });
}

PMCXX BOOL PmUserSetCheck(HWND hwndDlg, USHORT id, int checked) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    PmWindow* dialog = OpenDialog(hwndDlg);
    if (dialog == nullptr) return FALSE;
    PmWindow* control = PmFindControl(hwndDlg, id);
    if (control == nullptr) return FALSE;
    int wanted = checked != 0 ? 1 : 0;
    if (control->kind == PM_RADIOBUTTON) {
      // A radio button is cleared only by picking another one.
      if (wanted == 0) return control->checked == 0 ? TRUE : FALSE;
      return PmClickButton(*dialog, *control);
    }
    if (control->kind != PM_CHECKBOX) return FALSE;
    if (control->checked == wanted) return TRUE;
    PmClickButton(*dialog, *control);
    return control->checked == wanted ? TRUE : FALSE;
  });
}

PMCXX BOOL PmUserSpin(HWND hwndDlg, USHORT id, int steps) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    if (OpenDialog(hwndDlg) == nullptr) return FALSE;
    PmWindow* spin = PmFindControl(hwndDlg, id);
    if (spin == nullptr || spin->kind != PM_SPINBUTTON) return FALSE;
    // The arrows start from what the user typed, if it is a valid value.
    PmSpinTakeOverText(*spin, true);
    PmSpinSetValue(*spin, static_cast<int64_t>(spin->spinValue) + steps);
    return TRUE;
  });
}

PMCXX BOOL PmUserPressEnter(HWND hwndDlg) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    PmWindow* dialog = OpenDialog(hwndDlg);
    if (dialog == nullptr) return FALSE;
    for (HWND child : dialog->children) {
      const PmWindow* control = PmFindWindow(child);
      if (control != nullptr && control->kind == PM_PUSHBUTTON && (control->style & BS_DEFAULT) != 0)
        return PressPushButton(hwndDlg, *control);
    }
    return FALSE;
  });
}

PMCXX BOOL PmUserClose(HWND hwndDlg) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    if (OpenDialog(hwndDlg) == nullptr) return FALSE;
    WinSendMsg(hwndDlg, WM_CLOSE, MPVOID, MPVOID);
    return TRUE;
  });
}
