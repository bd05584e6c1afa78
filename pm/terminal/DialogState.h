// What the terminal keeps about an open dialog besides what libpm holds: where
// its controls go, which one has the keyboard, and the cursor of each field.
#pragma once

#include <vector>

#include "pm/FrontEnd.h"
#include "pm/terminal/Layout.h"
#include "pm/terminal/TextEdit.h"

// The room a dialog is laid out for; a larger terminal shows it centred.
constexpr int kTermLayoutCols = 80;
constexpr int kTermLayoutRows = 24;

struct TermDialogState {
  HWND hwnd = NULLHANDLE;
  TermLayout layout{};
  int focus = -1;               // control index
  std::vector<TermEdit> edits;  // one per control
};

// A new state for the dialog as it stands, the focus on its first tab stop.
TermDialogState TermStartDialogState(const PmDialogView& view);

// Moves the focus to control `index`; a field entered so has its text selected.
void TermSetFocus(TermDialogState& state, const PmDialogView& view, int index);

bool TermIsTextControl(PmControlKind kind);
