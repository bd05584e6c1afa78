// The messages that buttons, entry fields and spin buttons answer, and what a
// click does to a button.
#include "pm/PmState.h"

namespace {

// Programs and the user change controls by two paths here, both working directly on the PmWindow
// record. PmControlMessage answers messages and gives zero or FALSE, changing nothing, when the
// control is of the wrong kind. PmClickButton applies a press and honours the automatic styles;
// BM_SETCHECK does not, so checking a radio button by message leaves the rest of its group as it
// was. This mask takes the button type from the low four style bits.
constexpr ULONG kButtonTypeMask = 0x000f;

bool IsButton(const PmWindow& control) {
  return control.kind == PM_CHECKBOX || control.kind == PM_RADIOBUTTON || control.kind == PM_PUSHBUTTON;
}

// A radio group runs from the control with WS_GROUP at or before `index` to the
// next control with WS_GROUP, in template order.
void ClearOthersOfGroup(PmWindow& dialog, const PmWindow& picked) {
  const auto& children = dialog.children;
  size_t index = 0;
  while (index < children.size() && children[index] != picked.hwnd) ++index;
  if (index == children.size()) return;
  size_t first = index;
  // If no control up to the picked one has WS_GROUP, this stops at 0 and the group starts with the
  // first child.
  while (first > 0) {
    PmWindow* w = PmFindWindow(children[first]);
    if (w != nullptr && (w->style & WS_GROUP) != 0) break;
    --first;
  }
  for (size_t i = first; i < children.size(); ++i) {
    PmWindow* w = PmFindWindow(children[i]);
    if (w == nullptr) continue;
    // The group's own first control normally has WS_GROUP too, hence i > first. With WS_GROUP on
    // children 2 and 5 and child 3 picked, the scan covers 2 to 4 and stops at 5.
    if (i > first && (w->style & WS_GROUP) != 0) break;
    if (w != &picked && w->kind == PM_RADIOBUTTON) w->checked = 0;
  }
}

}  // namespace

BOOL PmClickButton(PmWindow& dialog, PmWindow& control) {
  ULONG type = control.style & kButtonTypeMask;
  if (control.kind == PM_CHECKBOX) {
    // A plain check box only tells its owner; the automatic kind toggles itself.
    if (type == BS_AUTOCHECKBOX) control.checked = control.checked ? 0 : 1;
    return TRUE;
  }
  if (control.kind == PM_RADIOBUTTON) {
    if (type == BS_AUTORADIOBUTTON) {
      control.checked = 1;
      ClearOthersOfGroup(dialog, control);
    }
    return TRUE;
  }
  // Push buttons hold no check state, so FALSE leaves the press to the caller.
  return FALSE;
}

MRESULT PmControlMessage(PmWindow& control, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case BM_SETCHECK: {
      if (!IsButton(control)) return MRFROMLONG(0);
      int previous = control.checked;
      // Only the low 16 bits carry the state.
      control.checked = SHORT1FROMMP(mp1) != 0 ? 1 : 0;
      return MRFROMLONG(previous);
    }
    case BM_QUERYCHECK:
      return MRFROMLONG(IsButton(control) ? control.checked : 0);
    case EM_SETTEXTLIMIT:
      if (control.kind != PM_ENTRYFIELD && control.kind != PM_MLE) return MRFROMLONG(FALSE);
      // Text already in the control is not shortened here.
      control.textLimit = SHORT1FROMMP(mp1);
      return MRFROMLONG(TRUE);
    case SPBM_SETTEXTLIMIT:
      if (control.kind != PM_SPINBUTTON) return MRFROMLONG(FALSE);
      control.textLimit = SHORT1FROMMP(mp1);
      return MRFROMLONG(TRUE);
    case SPBM_SETLIMITS: {
      if (control.kind != PM_SPINBUTTON) return MRFROMLONG(FALSE);
      auto upper = static_cast<LONG>(LONGFROMMP(mp1));
      auto lower = static_cast<LONG>(LONGFROMMP(mp2));
      // Tested before anything is stored, so a refused range leaves the old limits in force.
      if (lower > upper) return MRFROMLONG(FALSE);
      control.spinLow = lower;
      control.spinHigh = upper;
      // The new limits are already stored when PmSpinSetValue runs. A value within them skips the
      // call, which leaves the spin button's text untouched.
      if (control.spinValue < lower || control.spinValue > upper) PmSpinSetValue(control, control.spinValue);
      return MRFROMLONG(TRUE);
    }
    case SPBM_SETCURRENTVALUE:
      if (control.kind != PM_SPINBUTTON) return MRFROMLONG(FALSE);
      PmSpinSetValue(control, static_cast<LONG>(LONGFROMMP(mp1)));
      return MRFROMLONG(TRUE);
    // mp2 packs the buffer size in its low half and the update mode in its high half. Any other
    // mode reads the stored value without looking at the typed text and counts as valid.
    case SPBM_QUERYVALUE: {
      if (control.kind != PM_SPINBUTTON) return MRFROMLONG(FALSE);
      USHORT bufferSize = SHORT1FROMMP(mp2);
      USHORT how = SHORT2FROMMP(mp2);
      bool valid = true;
      if (how == SPBQ_ALWAYSUPDATE) valid = PmSpinTakeOverText(control, false);
      else if (how == SPBQ_UPDATEIFVALID) valid = PmSpinTakeOverText(control, true);
      if (mp1 != nullptr) {
        // Size 0 means mp1 points to a LONG; otherwise it is a text buffer of that size. Either is
        // filled even when the typed text was not valid.
        if (bufferSize == 0) {
          *static_cast<LONG*>(PVOIDFROMMP(mp1)) = control.spinValue;
        } else {
          WinQueryWindowText(control.hwnd, bufferSize, static_cast<char*>(PVOIDFROMMP(mp1)));
        }
      }
      return MRFROMLONG(valid ? TRUE : FALSE);
    }
    default:
      return MRFROMLONG(0);
  }
}
