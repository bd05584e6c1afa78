/*
 * Paints a dialog into the curses screen from libpm's view of it and the terminal's layout and
 * edit state. Each control's cell is its layout rectangle shifted by an origin that centres the
 * dialog, worked out anew from the present screen size. Fields are scrolled just before they are
 * drawn, and that scroll position is kept in the state. TermPlaceCursor relies on it, so it
 * belongs after TermDrawDialog, whose drawing also moves the cursor.
 */
#include "pm/terminal/DrawDialog.h"

#include <curses.h>

#include <algorithm>
#include <cstdio>

#include "pm/terminal/Mnemonic.h"

namespace {

struct Origin {
  int row, col;
};

// On a screen of 30 lines by 100 columns, a dialog 20 high and 60 wide starts at row 5, column 20.
// The floor of zero keeps the origin on the screen.
Origin OriginOf(const TermDialogState& state) {
  return Origin{std::max(0, (LINES - state.layout.height) / 2), std::max(0, (COLS - state.layout.width) / 2)};
}

void Box(int top, int left, int height, int width) {
  // Below two cells either way the corners would fall on each other and the line lengths would
  // turn negative.
  if (height < 2 || width < 2) return;
  mvaddch(top, left, ACS_ULCORNER);
  mvhline(top, left + 1, ACS_HLINE, width - 2);
  mvaddch(top, left + width - 1, ACS_URCORNER);
  mvvline(top + 1, left, ACS_VLINE, height - 2);
  mvvline(top + 1, left + width - 1, ACS_VLINE, height - 2);
  mvaddch(top + height - 1, left, ACS_LLCORNER);
  mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
  mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
}

// The part of `text` from column `from` that fits in `width` cells, padded with blanks.
std::string Window(const std::string& text, int from, int width) {
  // A start past the end of the text gives an all-blank window instead of an exception from
  // substr.
  std::string shown = from < static_cast<int>(text.size()) ? text.substr(static_cast<size_t>(from)) : std::string();
  shown.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  // Only plain characters are typed here; anything else would move the cursor.
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) >= 127) ch = '?';
  return shown;
}

std::vector<std::string> Lines(const std::string& text) {
  // Starts with one line, so empty text still has a line, and a final newline yields an empty last
  // line.
  std::vector<std::string> lines(1);
  for (char ch : text) {
    if (ch == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(ch);
  }
  return lines;
}

bool Focused(const TermDialogState& state, size_t index) { return state.focus == static_cast<int>(index); }

void DrawGroupBox(const PmControlView& c, const TermRect& r, Origin o) {
  Box(o.row + r.row, o.col + r.col, r.height, r.width);
  TermLabel label = TermSplitMnemonic(c.text);
  if (label.text.empty()) return;
  mvaddch(o.row + r.row, o.col + r.col + 1, ' ');
  TermDrawText(o.row + r.row, o.col + r.col + 2, c.text, r.width - 4, A_BOLD);
  // Uses the same cut as the caption. In a box 20 wide, a caption of 7 letters puts the closing
  // blank at cell 9, and one of 30 letters is cut to 16 with the blank at cell 18, just before the
  // corner.
  int end = o.col + r.col + 2 + std::min(static_cast<int>(label.text.size()), r.width - 4);
  mvaddch(o.row + r.row, end, ' ');
}

void DrawEntry(const PmControlView& c, const TermRect& r, Origin o, const TermEdit& e, bool focused) {
  int cols = TermTextCols(c, r);
  int row = o.row + r.row, col = o.col + r.col;
  // The brackets turn into arrows on the side where text is hidden.
  mvaddch(row, col, e.scrollCol > 0 ? '<' : '[');
  attr_t attrs = focused && e.allSelected ? A_REVERSE : A_UNDERLINE;
  attron(attrs);
  mvaddstr(row, col + 1, Window(c.text, e.scrollCol, cols).c_str());
  attroff(attrs);
  // Written at the cursor, which the text has left just past the field. With 20 characters
  // scrolled by 5 in 10 cells, 15 remain, so the arrow shows.
  addch(static_cast<int>(c.text.size()) - e.scrollCol > cols ? '>' : ']');
  if (c.kind == PM_SPINBUTTON) {
    addch(ACS_UARROW);
    addch(ACS_DARROW);
  }
}

void DrawMle(const PmControlView& c, const TermRect& r, Origin o, const TermEdit& e) {
  int cols = TermTextCols(c, r), rows = TermTextRows(c, r);
  std::vector<std::string> lines = Lines(c.text);
  for (int k = 0; k < rows; ++k) {
    int row = o.row + r.row + k, col = o.col + r.col;
    // Rows past the last line of text are drawn blank.
    size_t line = static_cast<size_t>(e.scrollLine + k);
    mvaddch(row, col, e.scrollCol > 0 ? '<' : ACS_VLINE);
    attron(A_UNDERLINE);
    mvaddstr(row, col + 1, Window(line < lines.size() ? lines[line] : std::string(), e.scrollCol, cols).c_str());
    attroff(A_UNDERLINE);
    // The right border doubles as the scroll bar.
    chtype edge = ACS_VLINE;
    if (k == 0 && e.scrollLine > 0) edge = '^';
    if (k == rows - 1 && static_cast<size_t>(e.scrollLine + rows) < lines.size()) edge = 'v';
    addch(edge);
  }
}

void DrawButton(const PmControlView& c, const TermRect& r, Origin o, bool focused) {
  int row = o.row + r.row, col = o.col + r.col;
  int attrs = focused ? A_REVERSE : A_NORMAL;
  if (c.kind == PM_CHECKBOX || c.kind == PM_RADIOBUTTON) {
    // Each mark is four cells wide, which is why the text starts at column 4.
    const char* mark = c.kind == PM_CHECKBOX ? (c.checked ? "[x] " : "[ ] ") : (c.checked ? "(*) " : "( ) ");
    mvaddstr(row, col, mark);
    TermDrawText(row, col + 4, c.text, r.width - 4, attrs);
    return;
  }
  // Push button: the default one is marked with arrows and drawn bold.
  bool isDefault = (c.style & BS_DEFAULT) != 0;
  if (isDefault) attrs |= A_BOLD;
  int textLen = static_cast<int>(TermSplitMnemonic(c.text).text.size());
  // Centres the text with its two brackets of two cells. For "OK" in 12 cells the lead is 3:
  // bracket at 3, text at 5, closing bracket at 7. TermPlaceCursor repeats this sum, so change
  // both together.
  int lead = std::max(0, (r.width - textLen - 4) / 2);
  attron(attrs);
  // Blanks over the full width let the focus highlight cover the whole button.
  mvhline(row, col, ' ', r.width);
  mvaddstr(row, col + lead, isDefault ? "[>" : "[ ");
  attroff(attrs);
  TermDrawText(row, col + lead + 2, c.text, r.width - lead - 4, attrs);
  attron(attrs);
  mvaddstr(row, col + lead + 2 + textLen, isDefault ? "<]" : " ]");
  attroff(attrs);
}

}  // namespace

void TermDrawText(int row, int col, const std::string& raw, int width, int attrs) {
  TermLabel label = TermSplitMnemonic(raw);
  // Callers subtract borders from the width, so it may come in negative; then nothing is drawn.
  int n = std::min(static_cast<int>(label.text.size()), std::max(width, 0));
  for (int i = 0; i < n; ++i) {
    // The cast to unsigned keeps a character above 127 from spreading its sign into the attribute
    // bits.
    chtype ch = static_cast<unsigned char>(label.text[static_cast<size_t>(i)]) | static_cast<chtype>(attrs);
    if (i == label.mnemonic) ch |= A_UNDERLINE;
    mvaddch(row, col + i, ch);
  }
}

int TermTextCols(const PmControlView& c, const TermRect& r) {
  // Two cells go to the edges and, on a spin button, two more to its arrows: 10 cells leave 8 or 6
  // for text. These counts must agree with what DrawEntry and DrawMle draw.
  return std::max(1, r.width - (c.kind == PM_SPINBUTTON ? 4 : 2));
}

int TermTextRows(const PmControlView& c, const TermRect& r) { return c.kind == PM_MLE ? std::max(1, r.height) : 1; }

bool TermDialogFits(const TermDialogState& state) { return LINES >= state.layout.height && COLS >= state.layout.width; }

void TermDrawDialog(const PmDialogView& view, TermDialogState& state) {
  erase();
  if (!TermDialogFits(state)) {
    char note[96];
    std::snprintf(note, sizeof note, "Terminal too small: need at least %dx%d", state.layout.width,
                  state.layout.height);
    mvaddnstr(0, 0, note, COLS);
    return;
  }
  Origin o = OriginOf(state);
  Box(o.row, o.col, state.layout.height, state.layout.width);
  // The title bar is the frame's top line.
  int titleWidth = std::min(static_cast<int>(view.title.size()), state.layout.width - 4);
  // The 2 stands for the blanks around the title. A title of 10 in a frame of 40 has its first
  // blank at column 14 and its text from 15 to 24.
  int titleCol = o.col + (state.layout.width - titleWidth - 2) / 2;
  mvaddch(o.row, titleCol, ' ');
  attron(A_BOLD);
  mvaddnstr(o.row, titleCol + 1, view.title.c_str(), titleWidth);
  attroff(A_BOLD);
  addch(' ');

  if (state.edits.size() != view.controls.size()) state.edits.resize(view.controls.size());
  // Controls are painted in view order, so a later one covers an earlier one where they overlap.
  for (size_t i = 0; i < view.controls.size() && i < state.layout.controls.size(); ++i) {
    const PmControlView& c = view.controls[i];
    const TermRect& r = state.layout.controls[i];
    TermEdit& e = state.edits[i];
    // Must come before the drawing below, which reads the scroll position.
    if (TermIsTextControl(c.kind)) TermEditScroll(c.text, c.kind == PM_MLE, TermTextCols(c, r), TermTextRows(c, r), e);
    switch (c.kind) {
      case PM_GROUPBOX:
        DrawGroupBox(c, r, o);
        break;
      case PM_LABEL:
        TermDrawText(o.row + r.row, o.col + r.col, c.text, r.width, A_NORMAL);
        break;
      case PM_ENTRYFIELD:
      case PM_SPINBUTTON:
        DrawEntry(c, r, o, e, Focused(state, i));
        break;
      case PM_MLE:
        DrawMle(c, r, o, e);
        break;
      case PM_CHECKBOX:
      case PM_RADIOBUTTON:
      case PM_PUSHBUTTON:
        DrawButton(c, r, o, Focused(state, i));
        break;
    }
  }
}

void TermPlaceCursor(const PmDialogView& view, const TermDialogState& state) {
  // No focus is -1 and becomes a huge index here, but the test below refuses it before it is used.
  size_t i = static_cast<size_t>(state.focus);
  if (!TermDialogFits(state) || state.focus < 0 || i >= view.controls.size() || i >= state.layout.controls.size()) {
    curs_set(0);
    return;
  }
  const PmControlView& c = view.controls[i];
  const TermRect& r = state.layout.controls[i];
  Origin o = OriginOf(state);
  int row = o.row + r.row, col = o.col + r.col;
  if (TermIsTextControl(c.kind)) {
    const TermEdit& e = state.edits[i];
    int line = 0, at = static_cast<int>(e.cursor);
    if (c.kind == PM_MLE) TermEditLineCol(c.text, e.cursor, line, at);
    row += line - e.scrollLine;
    // The 1 skips the left edge. With the cursor at character 12 and the field scrolled by 5, it
    // lands 8 cells from the field's left.
    col += 1 + at - e.scrollCol;
  } else if (c.kind == PM_CHECKBOX || c.kind == PM_RADIOBUTTON) {
    // Between the brackets of the mark.
    col += 1;
  } else if (c.kind == PM_PUSHBUTTON) {
    int textLen = static_cast<int>(TermSplitMnemonic(c.text).text.size());
    // On the first letter of the button's text.
    col += std::max(0, (r.width - textLen - 4) / 2) + 2;
  }
  curs_set(1);
  move(row, col);
}
