/*
 * Finds which control the keyboard goes to next, by Tab, by arrow key or by mnemonic letter. It
 * works on control positions in the view, whose order is the Tab order, and changes nothing
 * itself: callers move the focus to the index returned. A radio group counts as a single tab stop,
 * and its extent is worked out from the group style each time it is needed.
 */
#include "pm/terminal/Focus.h"

#include <cctype>

#include "pm/terminal/Mnemonic.h"

namespace {

bool Focusable(const PmControlView& c) { return c.kind != PM_GROUPBOX && c.kind != PM_LABEL; }

bool AnyTabStop(const PmDialogView& view) {
  for (const PmControlView& c : view.controls)
    if (Focusable(c) && (c.style & WS_TABSTOP) != 0) return true;
  return false;
}

// A template that marks no tab stop at all still lets the user reach every control.
bool MarkedStop(const PmDialogView& view, const PmControlView& c) {
  // The style on a group box or label counts for nothing, neither here nor in the test for any
  // stop at all.
  return Focusable(c) && ((c.style & WS_TABSTOP) != 0 || !AnyTabStop(view));
}

const PmControlView& At(const PmDialogView& view, int index) { return view.controls[static_cast<size_t>(index)]; }

}  // namespace

// Gives the first and last radio button of the group around `index`, or -1 for both if that
// control is not a radio button. Other kinds of control may lie between the two, so callers must
// check the kind of each.
void TermRadioGroup(const PmDialogView& view, int index, int& first, int& last) {
  first = last = -1;
  int n = static_cast<int>(view.controls.size());
  if (index < 0 || index >= n || At(view, index).kind != PM_RADIOBUTTON) return;
  int start = index;
  while (start > 0 && (At(view, start).style & WS_GROUP) == 0) --start;
  for (int i = start; i < n; ++i) {
    // A group runs up to the next control with the group style. If controls 4 and 7 carry it and 4
    // to 6 are radio buttons, the result for any of them is 4 and 6.
    if (i > start && (At(view, i).style & WS_GROUP) != 0) break;
    if (At(view, i).kind != PM_RADIOBUTTON) continue;
    if (first < 0) first = i;
    last = i;
  }
}

bool TermIsTabStop(const PmDialogView& view, int index) {
  int n = static_cast<int>(view.controls.size());
  if (index < 0 || index >= n) return false;
  const PmControlView& c = At(view, index);
  if (c.kind != PM_RADIOBUTTON) return MarkedStop(view, c);
  int first, last;
  TermRadioGroup(view, index, first, last);
  bool groupIsStop = false;
  int checked = -1;
  for (int i = first; i <= last; ++i) {
    if (At(view, i).kind != PM_RADIOBUTTON) continue;
    if (MarkedStop(view, At(view, i))) groupIsStop = true;
    if (checked < 0 && At(view, i).checked != 0) checked = i;
  }
  // Tab enters a group at its checked button, or at the first when none is checked. One marked
  // button is enough to make the group a stop, even if it is not the one entered.
  return groupIsStop && index == (checked >= 0 ? checked : first);
}

int TermNextTabStop(const PmDialogView& view, int index, int direction) {
  int n = static_cast<int>(view.controls.size());
  if (n == 0) return -1;
  int step = direction < 0 ? -1 : 1;
  int at = index;
  // An index outside the list starts just beyond the end, so the first step lands on control 0
  // going forward or on the last going back.
  if (at < 0 || at >= n) at = step > 0 ? -1 : n;
  // After n steps the search is back at the start, so a dialog with one stop returns that stop.
  for (int k = 0; k < n; ++k) {
    at = ((at + step) % n + n) % n;
    if (TermIsTabStop(view, at)) return at;
  }
  return -1;
}

int TermNextRadio(const PmDialogView& view, int index, int direction) {
  int first, last;
  TermRadioGroup(view, index, first, last);
  if (first < 0) return index;
  int span = last - first + 1;
  int at = index;
  for (int k = 0; k < span; ++k) {
    // Adding the span keeps the remainder from going negative. In a group from 3 to 5, a step
    // forward from 5 gives 3 and a step back from 3 gives 5.
    at = first + ((at - first + (direction < 0 ? -1 : 1)) % span + span) % span;
    if (At(view, at).kind == PM_RADIOBUTTON) return at;
  }
  return index;
}

int TermMnemonicControl(const PmDialogView& view, char letter) {
  char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (wanted == 0) return -1;
  // When two controls share a letter, the first in view order wins.
  for (size_t i = 0; i < view.controls.size(); ++i)
    if (TermMnemonicLetter(view.controls[i].text) == wanted) return static_cast<int>(i);
  return -1;
}

int TermMnemonicFocus(const PmDialogView& view, int index) {
  int n = static_cast<int>(view.controls.size());
  if (index < 0 || index >= n) return -1;
  if (Focusable(At(view, index))) return index;
  // As on the platform: a label's mnemonic goes to the control after it.
  for (int i = index + 1; i < n; ++i)
    if (Focusable(At(view, i))) return i;
  return -1;
}
