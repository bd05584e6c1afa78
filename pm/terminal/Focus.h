// Which control has the keyboard: the tab order, radio groups and mnemonics
// of a dialog, worked out from its controls as the template lists them.
#pragma once

#include "pm/FrontEnd.h"

// Whether Tab can land on control `index`. A radio group is one stop, entered
// at its checked button.
bool TermIsTabStop(const PmDialogView& view, int index);

// The control Tab (+1) or Shift+Tab (-1) moves to from `index`; `index` -1
// starts from the beginning. -1 when the dialog has no tab stop.
int TermNextTabStop(const PmDialogView& view, int index, int direction);

// The first and last control of the radio group that holds `index` (a group
// runs from a control with WS_GROUP to the next one); both -1 when `index` is
// no radio button.
void TermRadioGroup(const PmDialogView& view, int index, int& first, int& last);

// The radio button an arrow key moves to inside the group of `index`
// (wrapping around); `index` itself when it has no other.
int TermNextRadio(const PmDialogView& view, int index, int direction);

// The control whose mnemonic is `letter` (any case), -1 when none.
int TermMnemonicControl(const PmDialogView& view, char letter);

// The control that takes the focus for a mnemonic on `index`: itself, or for
// a label or group box the next control that can have the focus.
int TermMnemonicFocus(const PmDialogView& view, int index);
