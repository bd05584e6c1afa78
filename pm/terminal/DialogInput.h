// What a key does in an open dialog: moving the focus stays in the terminal;
// everything that changes the dialog goes through the PmUser* calls, so that
// libpm holds the truth.
#pragma once

#include "pm/FrontEnd.h"
#include "pm/terminal/DialogState.h"
#include "pm/terminal/Key.h"

// True when the key made one of the user's steps on the dialog (the modal loop
// then runs); false when it only moved the focus or the cursor, or did nothing.
bool TermDialogKey(const PmDialogView& view, TermDialogState& state, const TermKey& key);
