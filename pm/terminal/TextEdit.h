// Editing the text of an entry field, a spin button or a multi-line field:
// where the cursor is, what is scrolled out of sight, and what a key does to
// the text. The dialog manager holds the text itself; this only proposes the
// new text, which the front end then types into the control.
#pragma once

#include <string>

#include "pm/terminal/Key.h"

struct TermEdit {
  size_t cursor = 0;         // byte offset in the text
  bool allSelected = false;  // a field entered with Tab has its whole text selected
  int scrollCol = 0;         // first column shown
  int scrollLine = 0;        // first line shown (multi-line fields)
};

enum TermEditResult {
  TERM_EDIT_IGNORED,  // not an editing key
  TERM_EDIT_MOVED,    // the cursor moved; the text is as it was
  TERM_EDIT_CHANGED,  // `text` holds the new text
};

// On entering the field: the cursor at the end; a one-line field selects all,
// so that typing replaces it.
void TermEditEnter(TermEdit& edit, const std::string& text, bool multiLine);

// Applies `key` to `text`. At most `limit` characters are kept (a negative
// limit: no limit); a key that would pass it leaves the text alone.
TermEditResult TermEditKey(std::string& text, int limit, bool multiLine, const TermKey& key, TermEdit& edit);

// Keeps the cursor inside the text and scrolls so that it is in sight in a
// field of `cols` x `rows` cells.
void TermEditScroll(const std::string& text, bool multiLine, int cols, int rows, TermEdit& edit);

// Line and column of a byte offset in a multi-line text.
void TermEditLineCol(const std::string& text, size_t offset, int& line, int& col);
