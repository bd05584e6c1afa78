/*
 * Draws a centred box with wrapped text and an OK button, and holds the caller until a key closes
 * it. Each pass of the loop repaints everything, measures the box anew from the current screen
 * size, then reads one key. The screen must already be active.
 */
#include "pm/terminal/MessageBoxView.h"

#include <curses.h>

#include <algorithm>

#include "pm/terminal/DrawDialog.h"
#include "pm/terminal/Keys.h"
#include "pm/terminal/TextWrap.h"

namespace {

constexpr int kWidestText = 72;
constexpr const char* kOkButton = "[>~OK<]";
// Cells, not characters: the tilde in the label marks the mnemonic and takes no cell.
constexpr int kOkWidth = 6;

void Frame(int top, int left, int height, int width) {
  // Blanks the whole area first, so that nothing painted below shows through.
  for (int r = top; r < top + height; ++r) mvhline(r, left, ' ', width);
  mvaddch(top, left, ACS_ULCORNER);
  mvhline(top, left + 1, ACS_HLINE, width - 2);
  mvaddch(top, left + width - 1, ACS_URCORNER);
  mvvline(top + 1, left, ACS_VLINE, height - 2);
  mvvline(top + 1, left + width - 1, ACS_VLINE, height - 2);
  mvaddch(top + height - 1, left, ACS_LLCORNER);
  mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
  mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
}

void Draw(const std::string& text, const std::string& title) {
  int widest = std::max(1, std::min(kWidestText, COLS - 4));
  std::vector<std::string> lines = TermWrapText(text, widest);
  int inner = std::max(kOkWidth, static_cast<int>(title.size()) + 2);
  for (const std::string& line : lines) inner = std::max(inner, static_cast<int>(line.size()));
  // For "Done" titled "Error" on 80 columns and 24 rows, inner is 7 (title plus a blank on each
  // side), so the box is 11 wide and 5 high, at column 34 and row 9.
  inner = std::min(inner, std::max(1, COLS - 4));
  int width = inner + 4;
  int height = static_cast<int>(lines.size()) + 4;  // title line, text, blank, button line
  int top = std::max(0, (LINES - height) / 2), left = std::max(0, (COLS - width) / 2);
  Frame(top, left, height, width);
  int titleWidth = std::min(static_cast<int>(title.size()), width - 4);
  int titleCol = left + (width - titleWidth - 2) / 2;
  mvaddch(top, titleCol, ' ');
  attron(A_BOLD);
  mvaddnstr(top, titleCol + 1, title.c_str(), titleWidth);
  attroff(A_BOLD);
  addch(' ');
  for (size_t k = 0; k < lines.size(); ++k) mvaddnstr(top + 1 + static_cast<int>(k), left + 2, lines[k].c_str(), inner);
  int buttonRow = top + height - 2;
  int buttonCol = left + (width - kOkWidth) / 2;
  TermDrawText(buttonRow, buttonCol, kOkButton, kOkWidth, A_REVERSE | A_BOLD);
  curs_set(0);
}

bool Closes(const TermKey& key) {
  switch (key.kind) {
    case TERM_KEY_ENTER:
    case TERM_KEY_ESCAPE:
    case TERM_KEY_CLOSE:
    // Has to close the box: with the terminal gone every read would fail again and the loop would
    // never end.
    case TERM_KEY_GONE:
      return true;
    case TERM_KEY_CHAR:
      return key.ch == ' ' || key.ch == 'o' || key.ch == 'O';
    case TERM_KEY_ALT:
      return key.ch == 'o';
    default:
      return false;
  }
}

}  // namespace

void TermRunMessageBox(const std::string& text, const std::string& title, const std::function<void()>& drawBelow) {
  for (;;) {
    erase();
    if (drawBelow) drawBelow();
    Draw(text, title);
    refresh();
    // Other keys, a resize among them, just lead to another repaint.
    if (Closes(TermReadKey())) return;
  }
}
