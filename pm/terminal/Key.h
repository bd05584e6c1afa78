// A key as the dialogs understand it, whatever the terminal sent.
#pragma once

enum TermKeyKind {
  TERM_KEY_NONE,
  TERM_KEY_CHAR,  // a printable character in `ch`
  TERM_KEY_ALT,   // Alt (or Esc then) the character in `ch`, in lower case
  TERM_KEY_TAB,
  TERM_KEY_BACKTAB,
  TERM_KEY_ENTER,
  TERM_KEY_ESCAPE,
  TERM_KEY_BACKSPACE,
  TERM_KEY_DELETE,
  TERM_KEY_LEFT,
  TERM_KEY_RIGHT,
  TERM_KEY_UP,
  TERM_KEY_DOWN,
  TERM_KEY_HOME,
  TERM_KEY_END,
  TERM_KEY_PAGEUP,
  TERM_KEY_PAGEDOWN,
  TERM_KEY_RESIZE,
  TERM_KEY_CLOSE,  // the window's close action (Ctrl+C)
  TERM_KEY_GONE,   // the terminal went away: nobody is left to answer
};

struct TermKey {
  TermKeyKind kind;
  char ch;
};
