/*
 * Turns one key into a step on the open dialog. Keys that close the dialog are served first, then
 * Tab and Alt letters, and what remains goes to the focused control, handled as a text field or as
 * a button. The view passed in is a snapshot taken before the key, so a changed value must be
 * queried again. Focus and cursors live in the state, which must match the view's control list, as
 * both are indexed by control position.
 */
#include "pm/terminal/DialogInput.h"

#include "pm/terminal/DrawDialog.h"
#include "pm/terminal/Focus.h"

namespace {

// Page Up and Page Down turn a spin button this many steps, where Up and Down turn it one.
constexpr int kPageSteps = 10;

// Null for an index out of range, so the -1 of a failed search or of no focus can be passed in
// unchecked. The pointer aims into the view and lasts no longer than its control list.
const PmControlView* Control(const PmDialogView& view, int index) {
  if (index < 0 || index >= static_cast<int>(view.controls.size())) return nullptr;
  return &view.controls[static_cast<size_t>(index)];
}

void MoveFocus(const PmDialogView& view, TermDialogState& state, int direction) {
  int next = TermNextTabStop(view, state.focus, direction);
  if (next >= 0) TermSetFocus(state, view, next);
}

// A mnemonic focuses its control and, for a button or box, clicks it.
bool Mnemonic(const PmDialogView& view, TermDialogState& state, char letter) {
  // A letter that no control carries gives -1 here, which ends as a null control and leaves the
  // focus alone.
  int target = TermMnemonicFocus(view, TermMnemonicControl(view, letter));
  const PmControlView* c = Control(view, target);
  if (c == nullptr) return false;
  TermSetFocus(state, view, target);
  if (c->kind == PM_PUSHBUTTON || c->kind == PM_CHECKBOX || c->kind == PM_RADIOBUTTON)
    return PmUserClick(state.hwnd, c->id) != FALSE;
  return false;
}

bool TextKey(const PmDialogView& view, TermDialogState& state, const PmControlView& c, const TermKey& key) {
  // Needs a valid focus and an edit slot for each control; TermDialogKey has seen to both before
  // it calls.
  TermEdit& edit = state.edits[static_cast<size_t>(state.focus)];
  if (c.kind == PM_SPINBUTTON && (key.kind == TERM_KEY_UP || key.kind == TERM_KEY_DOWN || key.kind == TERM_KEY_PAGEUP ||
                                  key.kind == TERM_KEY_PAGEDOWN)) {
    int steps = key.kind == TERM_KEY_UP       ? 1
                : key.kind == TERM_KEY_DOWN   ? -1
                : key.kind == TERM_KEY_PAGEUP ? kPageSteps
                                              : -kPageSteps;
    BOOL done = PmUserSpin(state.hwnd, c.id, steps);
    // The arrows leave the whole new value selected, ready to be typed over.
    PmDialogView after;
    // The view in hand still holds the text from before the spin, so the new one is fetched before
    // its text is selected.
    if (PmQueryDialogView(state.hwnd, &after) && state.focus < static_cast<int>(after.controls.size()))
      TermEditEnter(edit, after.controls[static_cast<size_t>(state.focus)].text, false);
    return done != FALSE;
  }
  // A numbers-only spin button takes no letters.
  if (c.kind == PM_SPINBUTTON && (c.style & SPBS_NUMERICONLY) != 0 && key.kind == TERM_KEY_CHAR &&
      !(key.ch >= '0' && key.ch <= '9') && key.ch != '-')
    return false;
  // The editor works on a copy. The dialog changes only when the whole new text is handed over
  // below.
  std::string text = c.text;
  switch (TermEditKey(text, c.textLimit, c.kind == PM_MLE, key, edit)) {
    case TERM_EDIT_CHANGED:
      return PmUserTypeText(state.hwnd, c.id, text.c_str()) != FALSE;
    case TERM_EDIT_MOVED:
      return false;
    case TERM_EDIT_IGNORED:
      break;
  }
  // Enter gets here only when the editor had no use for it.
  if (key.kind == TERM_KEY_ENTER) return PmUserPressEnter(state.hwnd) != FALSE;
  if (c.kind == PM_ENTRYFIELD && (key.kind == TERM_KEY_UP || key.kind == TERM_KEY_DOWN))
    MoveFocus(view, state, key.kind == TERM_KEY_UP ? -1 : 1);
  return false;
}

bool ButtonKey(const PmDialogView& view, TermDialogState& state, const PmControlView& c, const TermKey& key) {
  switch (key.kind) {
    case TERM_KEY_CHAR:
      if (key.ch == ' ') return PmUserClick(state.hwnd, c.id) != FALSE;
      // Where no text is typed, a letter works without Alt, as on the platform.
      return Mnemonic(view, state, key.ch);
    case TERM_KEY_ENTER:
      // A focused push button is clicked itself; from a check box or radio button Enter goes to
      // the dialog as a whole.
      if (c.kind == PM_PUSHBUTTON) return PmUserClick(state.hwnd, c.id) != FALSE;
      return PmUserPressEnter(state.hwnd) != FALSE;
    case TERM_KEY_UP:
    case TERM_KEY_DOWN:
    case TERM_KEY_LEFT:
    case TERM_KEY_RIGHT: {
      int direction = key.kind == TERM_KEY_UP || key.kind == TERM_KEY_LEFT ? -1 : 1;
      if (c.kind != PM_RADIOBUTTON) {
        MoveFocus(view, state, direction);
        return false;
      }
      // Inside a radio group the arrows move, and the button moved to is picked.
      int next = TermNextRadio(view, state.focus, direction);
      // A radio button alone in its group comes back as its own neighbour, and nothing is clicked.
      if (next == state.focus) return false;
      TermSetFocus(state, view, next);
      return PmUserClick(state.hwnd, view.controls[static_cast<size_t>(next)].id) != FALSE;
    }
    default:
      return false;
  }
}

}  // namespace

bool TermDialogKey(const PmDialogView& view, TermDialogState& state, const TermKey& key) {
  // The edits are indexed by control position further on, so they are brought to the view's size
  // first.
  if (state.edits.size() != view.controls.size()) state.edits.resize(view.controls.size());
  switch (key.kind) {
    case TERM_KEY_ESCAPE:
    case TERM_KEY_CLOSE:
      return PmUserClose(state.hwnd) != FALSE;
    case TERM_KEY_NONE:
    case TERM_KEY_RESIZE:
    case TERM_KEY_GONE:
      return false;
    default:
      break;
  }
  // A screen too small to show the dialog takes nothing but Esc.
  if (!TermDialogFits(state)) return false;
  // Tab and Alt are taken before the focused control sees the key, so they work the same from a
  // text field.
  switch (key.kind) {
    case TERM_KEY_TAB:
    case TERM_KEY_BACKTAB:
      MoveFocus(view, state, key.kind == TERM_KEY_TAB ? 1 : -1);
      return false;
    case TERM_KEY_ALT:
      return Mnemonic(view, state, key.ch);
    default:
      break;
  }
  const PmControlView* c = Control(view, state.focus);
  if (c == nullptr) return key.kind == TERM_KEY_ENTER && PmUserPressEnter(state.hwnd) != FALSE;
  if (TermIsTextControl(c->kind)) return TextKey(view, state, *c, key);
  return ButtonKey(view, state, *c, key);
}
