// Checks on a dialog template: its controls against the dialog's table, their
// styles, where they sit, and whether the dialog reads on an 80 x 24 character
// screen (4 dialog units a column; 8 a row, or as many as fit 22 rows).
#pragma once

#include <vector>

#include "pm/Resources.h"

struct ExpectedControl {
  USHORT id;
  PmControlKind kind;
  const char* text;
};

void ExpectTemplate(const PmDialogTemplate& dlg, const std::vector<ExpectedControl>& controls);
void ExpectInside(const PmDialogTemplate& dlg, USHORT group, const std::vector<USHORT>& ids);
void ExpectAbove(const PmDialogTemplate& dlg, USHORT upper, USHORT lower);
void ExpectLeftOf(const PmDialogTemplate& dlg, USHORT left, USHORT right);
void ExpectFitsCharacterScreen(const PmDialogTemplate& dlg);
