// A program run in a tmux pane of fixed size on a private server, driven with
// send-keys and read back with capture-pane. The server is killed when the
// pane goes out of scope.
#pragma once

#include <functional>
#include <string>
#include <vector>

bool TmuxAvailable();

struct TmuxPane {
  std::string socket;  // tmux -L name, one per pane
  std::string error;   // why the pane did not start

  TmuxPane() = default;
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;
  ~TmuxPane();
};

// Starts `command` (a shell command line) in a new detached session of
// cols x rows cells, with TERM set to `term`.
bool TmuxStart(TmuxPane& pane, const std::string& command, int cols, int rows, const std::string& term = "screen");

// Kills the pane's server (also done when the pane goes out of scope).
void TmuxStop(TmuxPane& pane);

// Keys by tmux's names ("Tab", "Enter", "M-b", "BTab"), each one key.
void TmuxKeys(const TmuxPane& pane, const std::vector<std::string>& keys);
// Characters typed as they are.
void TmuxType(const TmuxPane& pane, const std::string& text);
void TmuxResize(const TmuxPane& pane, int cols, int rows);

// The screen as text: line-drawing characters as box-drawing ones, attributes
// dropped, blanks at the ends of lines and blank lines at the end removed.
std::string TmuxScreen(const TmuxPane& pane);

// The same with underlined text in braces: "C{r}eate".
std::string TmuxScreenWithUnderlines(const TmuxPane& pane);

// Waits (generously) until the screen shows `text`; returns whether it did,
// and the last screen seen in `screen`.
bool TmuxWaitFor(const TmuxPane& pane, const std::string& text, std::string* screen = nullptr);
// Waits until the screen no longer shows `text`.
bool TmuxWaitGone(const TmuxPane& pane, const std::string& text, std::string* screen = nullptr);

// The screen is painted a piece at a time: a test that looks at more than one
// thing on it waits until all of them hold at once. These wait until the
// screen shows every one of `shown` and none of `absent`, until it is
// `expected` exactly, or until `done` holds for it (read with underlines in
// braces when `underlines` is set).
bool TmuxWaitForAll(const TmuxPane& pane, const std::vector<std::string>& shown,
                    const std::vector<std::string>& absent = {}, std::string* screen = nullptr);
bool TmuxWaitForScreen(const TmuxPane& pane, const std::string& expected, std::string* screen = nullptr);
bool TmuxWaitUntil(const TmuxPane& pane, const std::function<bool(const std::string&)>& done,
                   std::string* screen = nullptr, bool underlines = false);

// A word for the shell: quoted so that it stays one argument.
std::string ShellWord(const std::string& word);
