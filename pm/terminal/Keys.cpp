/*
 * Turns what curses reads into the key kinds the dialogs handle. TermReadKey waits for input and
 * passes it through FromCurses, except for an Esc, which it resolves itself by waiting briefly for
 * a second key. Codes without a meaning here are swallowed, so callers never receive
 * TERM_KEY_NONE.
 */
#include "pm/terminal/Keys.h"

#include <curses.h>

#include <cctype>

namespace {

// How long the letter of an Esc-prefixed Alt key may lag behind the Esc.
constexpr int kAltDelayMs = 60;
// Reads that fail one after the other: the terminal is gone.
constexpr int kDeadReads = 8;

// TermScreenEnter puts the terminal in raw mode, so Ctrl+C arrives as this byte and raises no
// signal.
constexpr int kCtrlC = 3;
constexpr int kCtrlH = 8;
constexpr int kDel = 127;

TermKey Plain(TermKeyKind kind) { return TermKey{kind, 0}; }

TermKey FromCurses(int ch) {
  switch (ch) {
    case '\t':
      return Plain(TERM_KEY_TAB);
    case KEY_BTAB:
      return Plain(TERM_KEY_BACKTAB);
    case '\n':
    case '\r':
    case KEY_ENTER:
      return Plain(TERM_KEY_ENTER);
    case KEY_BACKSPACE:
    case kCtrlH:
    case kDel:
      return Plain(TERM_KEY_BACKSPACE);
    case KEY_DC:
      return Plain(TERM_KEY_DELETE);
    case KEY_LEFT:
      return Plain(TERM_KEY_LEFT);
    case KEY_RIGHT:
      return Plain(TERM_KEY_RIGHT);
    case KEY_UP:
      return Plain(TERM_KEY_UP);
    case KEY_DOWN:
      return Plain(TERM_KEY_DOWN);
    case KEY_HOME:
    case KEY_A1:
      return Plain(TERM_KEY_HOME);
    case KEY_END:
    case KEY_C1:
      return Plain(TERM_KEY_END);
    case KEY_PPAGE:
      return Plain(TERM_KEY_PAGEUP);
    case KEY_NPAGE:
      return Plain(TERM_KEY_PAGEDOWN);
    case KEY_RESIZE:
      return Plain(TERM_KEY_RESIZE);
    case kCtrlC:
      return Plain(TERM_KEY_CLOSE);
    default:
      break;
  }
  // Curses key codes lie above this range, so an unhandled function key ends as TERM_KEY_NONE and
  // not as a stray character.
  if (ch >= 32 && ch < 127) return TermKey{TERM_KEY_CHAR, static_cast<char>(ch)};
  return Plain(TERM_KEY_NONE);
}

}  // namespace

TermKey TermReadKey() {
  for (int failed = 0; failed < kDeadReads;) {
    timeout(-1);
    int ch = getch();
    if (ch == ERR) {
      ++failed;
      continue;
    }
    // Only failures in a row count; one good read starts the count again.
    failed = 0;
    if (ch != 27) {
      TermKey key = FromCurses(ch);
      if (key.kind != TERM_KEY_NONE) return key;
      continue;
    }
    timeout(kAltDelayMs);
    int next = getch();
    timeout(-1);
    if (next == ERR) return Plain(TERM_KEY_ESCAPE);
    // Lower case lets callers compare with one letter: Esc then "O" gives 'o'.
    if (next >= 32 && next < 127)
      return TermKey{TERM_KEY_ALT, static_cast<char>(std::tolower(static_cast<unsigned char>(next)))};
    // Esc before some other key: the Esc counts, the key is read next time.
    ungetch(next);
    return Plain(TERM_KEY_ESCAPE);
  }
  return Plain(TERM_KEY_GONE);
}
