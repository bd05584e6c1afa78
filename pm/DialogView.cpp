// The dialog as the user sees it, for drawing and for tests.
#include "pm/PmState.h"

// Copies a dialog and its controls from the window table into a view with its own strings, which
// therefore stays usable after the dialog is destroyed. PmQueryDialogView looks up the handle and
// then fills the view through the same function.
void PmFillDialogView(const PmWindow& dialog, PmDialogView& view) {
  view.hwnd = dialog.hwnd;
  view.templateId = dialog.id;
  view.title = dialog.text;
  view.cx = dialog.cx;
  view.cy = dialog.cy;
  // A caller may reuse one view, so controls from an earlier fill must go first.
  view.controls.clear();
  for (HWND child : dialog.children) {
    const PmWindow* c = PmFindWindow(child);
    if (c == nullptr) continue;
    view.controls.push_back(PmControlView{static_cast<USHORT>(c->id), c->kind, c->style, c->x, c->y, c->cx, c->cy,
                                          c->text, c->checked, c->textLimit, c->spinValue, c->spinLow, c->spinHigh});
  }
}

PMCXX BOOL PmQueryDialogView(HWND hwndDlg, PmDialogView* view) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    const PmWindow* dialog = PmFindDialog(hwndDlg);
    if (dialog == nullptr || view == nullptr) return FALSE;
    PmFillDialogView(*dialog, *view);
    return TRUE;
  });
}
