/*
 * Drives programs in tmux by running shell commands and turns the captured pane into plain text
 * that tests can compare. TmuxStart comes first: it stores a server name in the pane, and the
 * later calls reach the server through that name. A capture is decoded by Translate and trimmed by
 * Tidy, and the waits repeat this until their condition holds or kPatience has run out. TmuxStop
 * clears the name, which makes a second stop do nothing.
 */
#include "tests/terminal/TmuxPane.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

// Generous: a sanitizer build starts slowly.
constexpr auto kPatience = std::chrono::seconds(40);
// The pause between two captures, each of which starts a shell and a tmux client.
constexpr auto kPoll = std::chrono::milliseconds(50);

// Returns what the command wrote to standard output. `status` gets the value of pclose, 0 for
// success, but is left untouched when popen fails; callers therefore set it to -1 beforehand.
std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
}

// `args` goes to the shell as it is, so callers quote the parts that need it with ShellWord. Error
// messages are dropped: a failed capture reads as an empty screen.
std::string Tmux(const TmuxPane& pane, const std::string& args) {
  return Run("tmux -L " + ShellWord(pane.socket) + " " + args + " 2>/dev/null");
}

// The line-drawing set as tmux reports it (between shift-out and shift-in).
const std::map<char, const char*> kLineDrawing = {
    {'l', "┌"}, {'k', "┐"}, {'m', "└"}, {'j', "┘"}, {'q', "─"}, {'x', "│"}, {'t', "├"},
    {'u', "┤"}, {'v', "┴"}, {'w', "┬"}, {'n', "┼"}, {'-', "↑"}, {'.', "↓"}, {'`', "◆"},
};

// `underlines`: underlined runs are shown in braces.
std::string Translate(const std::string& raw, bool underlines) {
  std::string out;
  bool lines = false, underlined = false;
  // Writes a brace only when the state changes, so a repeated underline sequence does not open a
  // second one.
  auto underline = [&](bool on) {
    if (underlines && on != underlined) out.push_back(on ? '{' : '}');
    underlined = on;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    char ch = raw[i];
    if (ch == '\016') {
      lines = true;
    } else if (ch == '\017') {
      lines = false;
    } else if (ch == '\033') {
      // A control sequence: ESC [ parameters final, or ESC and one character.
      if (i + 1 < raw.size() && raw[i + 1] == '[') {
        size_t start = i + 2;
        // Stops on the final character, which the outer loop's ++i then steps over.
        i = start;
        while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
        if (i < raw.size() && raw[i] == 'm') {
          // The added semicolon ends the last parameter like the others and gives a bare ESC [ m
          // one empty parameter, which counts as a reset. "0;4" becomes "0;4;" and is read as off,
          // then on.
          std::string params = raw.substr(start, i - start) + ";";
          for (size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
            std::string n = params.substr(p, q - p);
            if (n == "4") underline(true);
            if (n == "0" || n.empty() || n == "24") underline(false);
          }
        }
      } else {
        ++i;
      }
    } else if (lines && kLineDrawing.count(ch) != 0) {
      out += kLineDrawing.at(ch);
    } else {
      // Closes the brace before the new line, so that no underlined run spans two lines.
      if (ch == '\n') underline(false);
      out.push_back(ch);
    }
  }
  return out;
}

// "a  \n\n\n" becomes "a\n", and a blank screen becomes an empty string. A text expected from
// TmuxWaitForScreen must have this form, with one new line at its end.
std::string Tidy(const std::string& text) {
  std::string out, line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out.push_back('\n');
    line.clear();
  };
  for (char ch : text) {
    if (ch == '\n')
      flush();
    else
      line.push_back(ch);
  }
  if (!line.empty()) flush();
  while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  if (out == "\n") out.clear();
  return out;
}

std::string Capture(const TmuxPane& pane, bool underlines);

// The condition is tested before the clock, so a screen that is right is accepted even when the
// time is up. `screen` gets the last capture in both cases, which lets a failed test show it.
template <class Done>
bool Wait(const TmuxPane& pane, std::string* screen, Done done, bool underlines = false) {
  auto until = std::chrono::steady_clock::now() + kPatience;
  std::string seen;
  for (;;) {
    seen = Capture(pane, underlines);
    if (done(seen)) break;
    if (std::chrono::steady_clock::now() > until) {
      if (screen != nullptr) *screen = seen;
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  if (screen != nullptr) *screen = seen;
  return true;
}

}  // namespace

// Inside single quotes only the quote itself is special to the shell: it's becomes 'it'\''s',
// which closes the quotes, adds an escaped one and opens them again.
std::string ShellWord(const std::string& word) {
  std::string quoted = "'";
  for (char ch : word) {
    if (ch == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(ch);
  }
  return quoted + "'";
}

bool TmuxAvailable() {
  int status = -1;
  Run("tmux -V 2>/dev/null", &status);
  return status == 0;
}

TmuxPane::~TmuxPane() { TmuxStop(*this); }

void TmuxStop(TmuxPane& pane) {
  if (pane.socket.empty()) return;
  Tmux(pane, "kill-server");
  pane.socket.clear();
}

bool TmuxStart(TmuxPane& pane, const std::string& command, int cols, int rows, const std::string& term) {
  static int counter = 0;
  // The process id keeps test programs running side by side apart, the counter the panes within
  // one.
  pane.socket = "agif-term-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  // Quoted in layers: `command` is one word for the inner sh -c, and the whole line is quoted
  // again below for the shell that starts tmux.
  std::string line = "env TERM=" + ShellWord(term) + " LANG=C LC_ALL=C sh -c " + ShellWord(command);
  int status = -1;
  // Uses Run directly because Tmux would drop the error text that pane.error is to hold. With
  // /dev/null as its configuration, tmux does not read the user's own.
  pane.error = Run("tmux -L " + ShellWord(pane.socket) + " -f /dev/null new-session -d -s t -x " +
                       std::to_string(cols) + " -y " + std::to_string(rows) + " " + ShellWord(line) + " 2>&1",
                   &status);
  return status == 0;
}

void TmuxKeys(const TmuxPane& pane, const std::vector<std::string>& keys) {
  std::string args = "send-keys -t t";
  for (const std::string& key : keys) args += " " + ShellWord(key);
  Tmux(pane, args);
}

// With -l tmux does not look up key names: "Enter" is typed as five letters.
void TmuxType(const TmuxPane& pane, const std::string& text) { Tmux(pane, "send-keys -t t -l " + ShellWord(text)); }

void TmuxResize(const TmuxPane& pane, int cols, int rows) {
  Tmux(pane, "resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

namespace {

// The -e keeps the escape sequences in the capture; without them Translate could not find
// underlined text.
std::string Capture(const TmuxPane& pane, bool underlines) {
  return Tidy(Translate(Tmux(pane, "capture-pane -p -e -t t"), underlines));
}

}  // namespace

std::string TmuxScreen(const TmuxPane& pane) { return Capture(pane, false); }

std::string TmuxScreenWithUnderlines(const TmuxPane& pane) { return Capture(pane, true); }

bool TmuxWaitFor(const TmuxPane& pane, const std::string& text, std::string* screen) {
  return Wait(pane, screen, [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

bool TmuxWaitGone(const TmuxPane& pane, const std::string& text, std::string* screen) {
  return Wait(pane, screen, [&](const std::string& s) { return s.find(text) == std::string::npos; });
}

bool TmuxWaitForAll(const TmuxPane& pane, const std::vector<std::string>& shown,
                    const std::vector<std::string>& absent, std::string* screen) {
  // Both lists are checked against the same capture, so all of it holds at one moment.
  return Wait(pane, screen, [&](const std::string& s) {
    for (const std::string& text : shown)
      if (s.find(text) == std::string::npos) return false;
    for (const std::string& text : absent)
      if (s.find(text) != std::string::npos) return false;
    return true;
  });
}

bool TmuxWaitForScreen(const TmuxPane& pane, const std::string& expected, std::string* screen) {
  return Wait(pane, screen, [&](const std::string& s) { return s == expected; });
}

bool TmuxWaitUntil(const TmuxPane& pane, const std::function<bool(const std::string&)>& done, std::string* screen,
                   bool underlines) {
  return Wait(pane, screen, done, underlines);
}
