/*
 * Applies single keys to a field's text and keeps cursor, selection and scroll offsets in step
 * with it. The caller owns both the string and the TermEdit. TermEditKey changes them together,
 * and TermEditScroll then brings the cursor into view. Both clamp the cursor first, because the
 * text may have become shorter between calls. Offsets count bytes, and lines are separated by '\n'
 * alone.
 */
#include "pm/terminal/TextEdit.h"

#include <algorithm>

namespace {

size_t LineStart(const std::string& text, size_t offset) {
  while (offset > 0 && text[offset - 1] != '\n') --offset;
  return offset;
}

size_t LineEnd(const std::string& text, size_t offset) {
  while (offset < text.size() && text[offset] != '\n') ++offset;
  return offset;
}

// The offset `lines` lines away from `offset` (negative: up), at the same column or the line's end.
size_t MoveLines(const std::string& text, size_t offset, int lines) {
  // With "ab\ncde" and offset 5, start is 3 and col 2; one line up gives start 0 and offset 2, the
  // end of "ab".
  size_t start = LineStart(text, offset);
  size_t col = offset - start;
  for (; lines < 0; ++lines) {
    if (start == 0) return offset;
    // start - 1 is the newline ending the line above, so the scan back from it finds that line's
    // start.
    start = LineStart(text, start - 1);
  }
  for (; lines > 0; --lines) {
    size_t end = LineEnd(text, start);
    // No line below: the original offset is returned, even if some of the lines asked for were
    // passed.
    if (end == text.size()) return offset;
    start = end + 1;
  }
  return std::min(start + col, LineEnd(text, start));
}

bool RoomFor(const std::string& text, int limit) { return limit < 0 || text.size() < static_cast<size_t>(limit); }

}  // namespace

void TermEditLineCol(const std::string& text, size_t offset, int& line, int& col) {
  offset = std::min(offset, text.size());
  line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  col = static_cast<int>(offset - LineStart(text, offset));
}

void TermEditEnter(TermEdit& edit, const std::string& text, bool multiLine) {
  edit.cursor = multiLine ? 0 : text.size();
  // A multi-line field starts at its top with nothing selected, so typing there inserts instead of
  // replacing.
  edit.allSelected = !multiLine && !text.empty();
}

TermEditResult TermEditKey(std::string& text, int limit, bool multiLine, const TermKey& key, TermEdit& edit) {
  edit.cursor = std::min(edit.cursor, text.size());
  bool selected = edit.allSelected;
  switch (key.kind) {
    case TERM_KEY_CHAR:
    case TERM_KEY_ENTER: {
      if (key.kind == TERM_KEY_ENTER && !multiLine) return TERM_EDIT_IGNORED;
      char ch = key.kind == TERM_KEY_ENTER ? '\n' : key.ch;
      // Working on a copy leaves the text intact if the key is refused. A selection counts as
      // already removed, so a full field still accepts a character that replaces it.
      std::string next = selected ? std::string() : text;
      size_t at = selected ? 0 : edit.cursor;
      if (!RoomFor(next, limit)) return TERM_EDIT_IGNORED;
      next.insert(at, 1, ch);
      text = next;
      edit.cursor = at + 1;
      edit.allSelected = false;
      return TERM_EDIT_CHANGED;
    }
    case TERM_KEY_BACKSPACE:
    case TERM_KEY_DELETE:
      if (selected) {
        text.clear();
        edit.cursor = 0;
        edit.allSelected = false;
        return TERM_EDIT_CHANGED;
      }
      if (key.kind == TERM_KEY_BACKSPACE) {
        if (edit.cursor == 0) return TERM_EDIT_MOVED;
        text.erase(--edit.cursor, 1);
      } else {
        if (edit.cursor >= text.size()) return TERM_EDIT_MOVED;
        text.erase(edit.cursor, 1);
      }
      return TERM_EDIT_CHANGED;
    case TERM_KEY_LEFT:
      if (selected)
        edit.cursor = 0;
      else if (edit.cursor > 0)
        --edit.cursor;
      break;
    case TERM_KEY_RIGHT:
      if (selected)
        edit.cursor = text.size();
      else if (edit.cursor < text.size())
        ++edit.cursor;
      break;
    case TERM_KEY_HOME:
      edit.cursor = multiLine ? LineStart(text, edit.cursor) : 0;
      break;
    case TERM_KEY_END:
      edit.cursor = multiLine ? LineEnd(text, edit.cursor) : text.size();
      break;
    case TERM_KEY_UP:
    case TERM_KEY_DOWN:
      // Ignored before the selection is dropped, so a one-line field stays selected.
      if (!multiLine) return TERM_EDIT_IGNORED;
      edit.cursor = MoveLines(text, edit.cursor, key.kind == TERM_KEY_UP ? -1 : 1);
      break;
    default:
      return TERM_EDIT_IGNORED;
  }
  edit.allSelected = false;
  return TERM_EDIT_MOVED;
}

void TermEditScroll(const std::string& text, bool multiLine, int cols, int rows, TermEdit& edit) {
  edit.cursor = std::min(edit.cursor, text.size());
  // A selection made on entry has its cursor at the end; a cursor anywhere else means it no longer
  // holds.
  if (edit.allSelected && edit.cursor != text.size()) edit.allSelected = false;
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  int line = 0, col = static_cast<int>(edit.cursor);
  if (multiLine) TermEditLineCol(text, edit.cursor, line, col);
  // The cursor may stand after the last character, so one column is kept for it.
  if (col < edit.scrollCol) edit.scrollCol = col;
  // With 10 columns and scrollCol 0, a cursor at column 10 scrolls to 1 and shows in the last
  // cell.
  if (col >= edit.scrollCol + cols) edit.scrollCol = col - cols + 1;
  if (!multiLine) {
    edit.scrollLine = 0;
    // Nothing scrolled out on the left while the text would fit from its start.
    if (static_cast<int>(text.size()) < cols) edit.scrollCol = 0;
    return;
  }
  if (line < edit.scrollLine) edit.scrollLine = line;
  if (line >= edit.scrollLine + rows) edit.scrollLine = line - rows + 1;
}
