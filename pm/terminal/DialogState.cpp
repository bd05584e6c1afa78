/*
 * Sets up and updates the terminal's record of a dialog: its layout, the focused control and one
 * edit slot per control.
 */
#include "pm/terminal/DialogState.h"

#include "pm/terminal/Focus.h"

bool TermIsTextControl(PmControlKind kind) { return kind == PM_ENTRYFIELD || kind == PM_MLE || kind == PM_SPINBUTTON; }

TermDialogState TermStartDialogState(const PmDialogView& view) {
  TermDialogState state;
  state.hwnd = view.hwnd;
  state.layout = TermLayoutDialog(view, kTermLayoutCols, kTermLayoutRows);
  state.edits.assign(view.controls.size(), TermEdit{});
  // Searching forward from -1 begins at control 0. If there is no tab stop the result is -1, which
  // TermSetFocus ignores, so focus stays -1.
  TermSetFocus(state, view, TermNextTabStop(view, -1, 1));
  return state;
}

void TermSetFocus(TermDialogState& state, const PmDialogView& view, int index) {
  if (index < 0 || index >= static_cast<int>(view.controls.size())) return;
  if (state.edits.size() != view.controls.size()) state.edits.resize(view.controls.size());
  state.focus = index;
  const PmControlView& c = view.controls[static_cast<size_t>(index)];
  // Entering a field starts its edit state afresh from the view's text.
  if (TermIsTextControl(c.kind)) TermEditEnter(state.edits[static_cast<size_t>(index)], c.text, c.kind == PM_MLE);
}
