// Painting a dialog with curses: the frame and its title, then each control
// where the layout puts it, with the focus and the field cursors.
#pragma once

#include "pm/FrontEnd.h"
#include "pm/terminal/DialogState.h"

// The cells inside a text control that show its text.
int TermTextCols(const PmControlView& control, const TermRect& rect);
int TermTextRows(const PmControlView& control, const TermRect& rect);

// Whether the dialog fits on the screen as it is now.
bool TermDialogFits(const TermDialogState& state);

// Paints the dialog centred on the screen, or, when the screen is too small,
// a one-line note that says how large it must be. Scrolls the fields so that
// their cursors are in sight. Does not refresh.
void TermDrawDialog(const PmDialogView& view, TermDialogState& state);

// Puts the terminal's cursor where the focused field's cursor is, or hides it.
void TermPlaceCursor(const PmDialogView& view, const TermDialogState& state);

// Text, attributes and the mnemonic underline, cut at `width` cells.
void TermDrawText(int row, int col, const std::string& raw, int width, int attrs);
