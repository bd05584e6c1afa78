// Where each control of a dialog goes on a character terminal. The template
// is in dialog units with the origin at the bottom-left; the terminal has rows
// from the top. Positions are scaled to cells, then nudged so that texts are
// never cut and no two controls share a cell: controls side by side stay side
// by side, and a control that would land on another moves down a row.
#pragma once

#include <vector>

#include "pm/FrontEnd.h"

struct TermRect {
  int col, row, width, height;  // cells, from the frame's top-left corner
};

struct TermLayout {
  int width, height;               // the frame, its border and title line included
  std::vector<TermRect> controls;  // one per control of the view, template order
  std::vector<int> parent;         // the group box holding each control, -1 for the frame
};

// Lays the dialog out in at most maxCols x maxRows cells when it can be done;
// the result is larger when it cannot, and then says how much room it needs.
TermLayout TermLayoutDialog(const PmDialogView& view, int maxCols, int maxRows);

// Cells that a control needs to show all of its text (its decoration included).
int TermNaturalWidth(const PmControlView& control);
