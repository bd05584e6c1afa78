#include "pm/terminal/Screen.h"

#include <curses.h>
#include <term.h>

#include <cstdio>

namespace {

struct Session {
  FILE* tty = nullptr;
  SCREEN* screen = nullptr;
  bool active = false;
};

Session& TheSession() {
  static Session session;
  return session;
}

// Esc is also the start of every function key; this is how long curses waits
// to tell them apart.
constexpr int kEscDelayMs = 50;

}  // namespace

// Whether the terminal type in TERM is known, asked without starting curses.
bool KnownTerminal(FILE* tty) {
  TERMINAL* before = cur_term;
  int error = 0;
  bool known = setupterm(nullptr, fileno(tty), &error) == OK;
  TERMINAL* probed = cur_term;
  set_curterm(before);
  if (known && probed != before) del_curterm(probed);
  return known;
}

bool TermScreenOpen() {
  Session& s = TheSession();
  if (s.tty != nullptr) return true;
  s.tty = std::fopen("/dev/tty", "r+");
  if (s.tty == nullptr) return false;
  if (!KnownTerminal(s.tty)) {
    std::fclose(s.tty);
    s.tty = nullptr;
    return false;
  }
  return true;
}

bool TermScreenEnter() {
  Session& s = TheSession();
  if (s.active) return true;
  if (s.tty == nullptr && !TermScreenOpen()) return false;
  if (s.screen == nullptr) {
    s.screen = newterm(nullptr, s.tty, s.tty);
    if (s.screen == nullptr) return false;
    set_term(s.screen);
    raw();  // Ctrl+C is the close action, not the end of the program
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(kEscDelayMs);
  } else {
    set_term(s.screen);
    reset_prog_mode();
  }
  clearok(curscr, TRUE);  // whatever the program wrote meanwhile is painted over
  s.active = true;
  return true;
}

void TermScreenLeave() {
  Session& s = TheSession();
  if (!s.active) return;
  erase();
  refresh();
  endwin();
  s.active = false;
}

void TermScreenClose() {
  Session& s = TheSession();
  TermScreenLeave();
  if (s.screen != nullptr) {
    delscreen(s.screen);
    s.screen = nullptr;
  }
  if (s.tty != nullptr) {
    std::fclose(s.tty);
    s.tty = nullptr;
  }
}
