// The terminal front end under a person's keys, in tmux: a probe program opens
// a dialog with a plain dialog procedure and writes what libpm held at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/PaneRun.h"
#include "tests/terminal/RealTemplates.h"

namespace {

// One step of a person at the keyboard: keys by tmux's names, or text typed.
struct Step {
  // Tells literal text from a key name: Type("Left") enters four letters, Keys("Left") moves the
  // cursor.
  bool typed;
  std::string keys;
};

Step Keys(const std::string& keys) { return Step{false, keys}; }
Step Type(const std::string& text) { return Step{true, text}; }

struct ProbeCase {
  const char* name;
  std::string args;        // for term_probe, before the output file
  // Play waits for nothing, so this text has to be one that shows the dialog is up; keys sent
  // earlier could be lost.
  std::string shownFirst;  // on the screen before the first key
  std::vector<Step> steps;
  // A line holds the control's id, its check state and its text, as in "863 1 Cycl~e" for a ticked
  // box. Texts keep their tildes, and a line break within one is written as a backslash and an n,
  // so a control stays on one line.
  std::vector<std::string> wanted;  // lines of the probe's output
};

// GoogleTest finds this by the type's namespace and prints the case's name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

// The paths are quoted because these strings are pasted into a shell command line.
std::string Probe() { return ShellWord(BinDir() + "/term_probe"); }
std::string Still() { return "--plugin " + ShellWord(BinDir() + "/agstill.so") + " --dialog 100"; }
std::string Motion() { return "--plugin " + ShellWord(BinDir() + "/agmotion.so") + " --dialog 200"; }

// Sends the steps one call at a time, which keeps text and named keys in the order of the list.
void Play(const TmuxPane& pane, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.typed)
      TmuxType(pane, step.keys);
    else
      TmuxKeys(pane, {step.keys});
  }
}

class ProbeKeys : public ::testing::TestWithParam<ProbeCase> {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so a machine without tmux reports a
    // skip and not a failure.
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(ProbeKeys, ReachLibpm) {
  const ProbeCase& c = GetParam();
  PaneRun run;
  // The probe runs inside run.dir, so the relative out.txt lands where FileIn looks for it.
  ASSERT_TRUE(StartInPane(run, Probe() + " " + c.args + " out.txt")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitFor(run.pane, c.shownFirst, &screen)) << screen;
  Play(run.pane, c.steps);
  // Also fails when the program never ends, as the status is -1 then. The screen and the error
  // output tell where it got stuck.
  ASSERT_EQ(WaitForExit(run), 0) << TmuxScreen(run.pane) << FileIn(run, "stderr.txt");
  std::string out = FileIn(run, "out.txt");
  // The added newline fixes the end of the line: "862 0 4" is not found in "862 0 42".
  for (const std::string& line : c.wanted)
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << " in\n" << out;
}

// The first case in steps: "abc", two Lefts and X give "aXbc", End and Z give "aXbcZ", Home and DC
// delete the first letter, leaving "XbcZ". The spin button cases fit together as well: Up, Up,
// Down ends at 4 and repeated Downs stop at 2, so it starts at 3. In the radio group M-u picks
// ~Unspecified, three Downs reach Restore ~previous and one Up returns to Restore ~background. In
// the multi-line field Enter is text, so Tab has to leave the field before Enter can press the
// button.
const ProbeCase kCases[] = {
    {"TypingAndCursorKeysEditTheField",
     "--dialog 300",
     "Name",
     {Type("abc"), Keys("Left"), Keys("Left"), Type("X"), Keys("End"), Type("Z"), Keys("Home"), Keys("DC"),
      Keys("Enter")},
     {"result 1", "11 0 XbcZ"}},
    {"BackspaceRemovesBeforeTheCursor",
     "--dialog 300",
     "Name",
     {Type("abcd"), Keys("Left"), Keys("BSpace"), Keys("BSpace"), Keys("Enter")},
     {"result 1", "11 0 ad"}},
    {"TypingStopsAtTheTextLimit", "--dialog 300", "Name", {Type("123456789"), Keys("Enter")}, {"11 0 1234567"}},
    {"TabSelectsAFieldSoTypingReplacesIt",
     "--dialog 300 --prefill 11=old",
     "old",
     {Keys("Tab"), Keys("Tab"), Type("new"), Keys("Enter")},
     {"11 0 new"}},
    {"TheCommandLinesFieldsAreThereBeforeTheDialogShows",
     Still() + " --prefill 855=a.gif",
     "[a.gif",
     {Keys("Enter")},
     {"result 1", "855 0 a.gif"}},
    {"SpaceTicksTheBoxTabLandsOn",
     Still(),
     "File Name",
     {Keys("Tab"), Keys("Tab"), Keys("Space"), Keys("Enter")},
     {"result 1", "863 1 Cycl~e"}},
    {"ANumbersOnlySpinButtonTakesNoLetters",
     Still(),
     "File Name",
     {Keys("Tab"), Type("1x2"), Keys("Enter")},
     {"862 0 12"}},
    {"TheSpinButtonMovesWithinItsLimits",
     Still(),
     "File Name",
     {Keys("Tab"), Keys("Up"), Keys("Up"), Keys("Down"), Keys("Enter")},
     {"862 0 4"}},
    {"TheSpinButtonStopsAtItsLowerLimit",
     Still(),
     "File Name",
     {Keys("Tab"), Keys("Down"), Keys("Down"), Keys("Down"), Keys("Enter")},
     {"862 0 2"}},
    {"TheSpinButtonStopsAtItsUpperLimit",
     Still(),
     "File Name",
     {Keys("Tab"), Keys("PPage"), Keys("PPage"), Keys("PPage"), Keys("PPage"), Keys("PPage"), Keys("PPage"),
      Keys("PPage"), Keys("PPage"), Keys("PPage"), Keys("PPage"), Keys("Up"), Keys("Enter")},
     {"862 0 99"}},
    {"EnterStartsANewLineInAMultiLineField",
     Still(),
     "File Name",
     {Keys("BTab"), Keys("BTab"), Keys("BTab"), Keys("BTab"), Type("one"), Keys("Enter"), Type("two"), Keys("Tab"),
      Keys("Enter")},
     {"result 1", "101 0 one\\ntwo"}},
    {"AltAndTheMnemonicPicksARadioButton",
     Motion(),
     "2/3",
     {Keys("M-b"), Keys("Enter")},
     {"212 1 Restore ~background", "215 0 ~Unspecified"}},
    {"AltAndTheMnemonicTicksABox",
     Motion(),
     "2/3",
     {Keys("M-e"), Keys("M-e"), Keys("M-e"), Keys("Enter")},
     {"203 1 ~Expand & Store"}},
    {"ArrowsMoveInsideTheRadioGroup",
     Motion(),
     "2/3",
     {Keys("M-u"), Keys("Down"), Keys("Down"), Keys("Down"), Keys("Up"), Keys("Enter")},
     {"212 1 Restore ~background", "213 0 Restore ~previous"}},
    {"AMnemonicPressesAButton", Motion(), "2/3", {Keys("M-a")}, {"result 1"}},
    {"EscCancels", Motion(), "2/3", {Keys("Escape")}, {"result 2"}},
    {"CtrlCIsTheCloseAction", Motion(), "2/3", {Keys("C-c")}, {"result 2"}},
    {"AltCIsCancel", Still(), "File Name", {Keys("M-c")}, {"result 2"}},
};

// The case names become test names, so they may hold only letters and digits here and must not
// repeat.
INSTANTIATE_TEST_SUITE_P(Terminal, ProbeKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

class ProbeScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(ProbeScreen, ARefusedOkLeavesTheDialogOpenWithTheEntries) {
  PaneRun run;
  // One OK is refused, the next one is accepted.
  ASSERT_TRUE(StartInPane(run, Probe() + " --dialog 300 --refuse 1 out.txt")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitFor(run.pane, "Name", &screen)) << screen;
  TmuxType(run.pane, "abc");
  TmuxKeys(run.pane, {"Enter"});
  // The text, the box's title and its button are waited for together, so the next key cannot
  // arrive before the message box is there to take it.
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"Enter 0..655350 milliseconds.", "Delay value is invalid;", " Error ", "[>OK<]"},
                             {}, &screen))
      << screen;
  TmuxKeys(run.pane, {"Space"});
  // The dialog has to be back with its entry and the message has to be gone; otherwise the keys
  // that follow might go to the wrong window.
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"[abc"}, {"Delay value is invalid;"}, &screen)) << screen;
  // The cursor keys still work once the terminal has been given back and taken again.
  TmuxKeys(run.pane, {"Left"});
  // Left has put the cursor between b and c, so "abc" becomes "abdc". This shows that the entry
  // and the cursor both outlived the refusal.
  TmuxType(run.pane, "d");
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_EQ(WaitForExit(run), 0);
  std::string out = FileIn(run, "out.txt");
  // The two lines are searched as one string: the final OK gave result 1 after exactly one
  // message.
  EXPECT_NE(out.find("result 1\nmessages 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("11 0 abdc\n"), std::string::npos) << out;
}

TEST_F(ProbeScreen, AMessageBoxNeedsNoDialog) {
  PaneRun run;
  // The line break is a real one inside the shell's single quotes, so the probe receives both
  // lines as one argument.
  ASSERT_TRUE(StartInPane(run, Probe() + " --message 'First line\nsecond line' out.txt")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"second line", "First line", " Error "}, {}, &screen)) << screen;
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_EQ(WaitForExit(run), 0);
  EXPECT_NE(FileIn(run, "out.txt").find("messages 1\n"), std::string::npos);
}

TEST_F(ProbeScreen, ATooSmallTerminalGetsANoteUntilItGrows) {
  PaneRun run;
  // The pane starts too small in both directions, 60 by 20 against the 80 by 22 that the note asks
  // for.
  ASSERT_TRUE(StartInPane(run, Probe() + " " + Still() + " out.txt", 60, 20)) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"Terminal too small: need at least 80x22"}, {"File Name"}, &screen)) << screen;
  TmuxResize(run.pane, 80, 24);
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"File Name"}, {"too small"}, &screen)) << screen;
  // Shrinking only the width has to bring the note back, although 24 rows are enough.
  TmuxResize(run.pane, 70, 24);
  ASSERT_TRUE(TmuxWaitFor(run.pane, "Terminal too small", &screen)) << screen;
  // Esc has to cancel even while the note covers the dialog.
  TmuxKeys(run.pane, {"Escape"});
  ASSERT_EQ(WaitForExit(run), 0);
  EXPECT_NE(FileIn(run, "out.txt").find("result 2\n"), std::string::npos);
}

// The line of `screen` that holds `text`, "" when none does.
std::string LineWith(const std::string& screen, const std::string& text) {
  // Only the first match counts, so the text should be one that occurs once on the screen.
  size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  size_t start = screen.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  // On a last line without a newline, find gives npos and the length becomes huge; substr then
  // stops at the end of the screen.
  return screen.substr(start, screen.find('\n', at) - start);
}

TEST_F(ProbeScreen, AMultiLineFieldScrollsToItsCursor) {
  PaneRun run;
  ASSERT_TRUE(StartInPane(run, Probe() + " " + Still() + " out.txt")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitFor(run.pane, "File Name", &screen)) << screen;
  TmuxKeys(run.pane, {"BTab", "BTab", "BTab", "BTab"});  // the GIF comment, four lines high
  for (int line = 1; line <= 6; ++line) {
    if (line > 1) TmuxKeys(run.pane, {"Enter"});
    TmuxType(run.pane, "line" + std::to_string(line));
  }
  ASSERT_TRUE(TmuxWaitUntil(run.pane,
                            [](const std::string& s) {
                              return s.find("│line6") != std::string::npos && s.find("│line2") == std::string::npos &&
                                     LineWith(s, "│line3").find('^') != std::string::npos;  // more above
                            },
                            &screen))
      << screen;
  TmuxKeys(run.pane, {"Up", "Up", "Up", "Up", "Up"});
  ASSERT_TRUE(TmuxWaitUntil(run.pane,
                            [](const std::string& s) {
                              return s.find("│line1") != std::string::npos && s.find("│line5") == std::string::npos &&
                                     LineWith(s, "│line4").find('v') != std::string::npos;  // more below
                            },
                            &screen))
      << screen;
  TmuxKeys(run.pane, {"Escape"});
  EXPECT_EQ(WaitForExit(run), 0);
}

TEST_F(ProbeScreen, AnEntryFieldScrollsToItsCursor) {
  PaneRun run;
  ASSERT_TRUE(StartInPane(run, Probe() + " " + Still() + " out.txt")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitFor(run.pane, "File Name", &screen)) << screen;
  for (int i = 0; i < 8; ++i) TmuxKeys(run.pane, {"Tab"});  // Transparent: six characters show
  TmuxType(run.pane, "1234567");
  // The cell after the text is kept for the cursor.
  ASSERT_TRUE(TmuxWaitFor(run.pane, "<34567 ]", &screen)) << screen;
  TmuxKeys(run.pane, {"Home"});
  // At the start of the text no cell has to be kept free, so six digits fit, and > replaces the
  // closing bracket.
  ASSERT_TRUE(TmuxWaitFor(run.pane, "[123456>", &screen)) << screen;
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_EQ(WaitForExit(run), 0);
  // All seven digits come back: scrolling changes what is shown, not what the field holds.
  EXPECT_NE(FileIn(run, "out.txt").find("110 0 1234567\n"), std::string::npos);
}

TEST_F(ProbeScreen, MnemonicsAreUnderlinedAndTheTildesGone) {
  PaneRun run;
  ASSERT_TRUE(StartInPane(run, Probe() + " " + Motion() + " out.txt")) << run.pane.error;
  std::string screen;
  // The braces stand for underlining in the screen text that this wait compares, so both the
  // letter and its place in the caption are checked.
  const std::vector<std::string> underlined = {
      "[ ] Auto-C{r}op",       "[ ] {E}xpand & Store",  "(*) {U}nspecified", "( ) Do{n}'t dispose",
      "( ) Restore {b}ackground", "( ) Restore {p}revious", "[>{A}dd<]",        "[ {C}ancel ]",
      " Disposal ",            " Cell "};
  ASSERT_TRUE(TmuxWaitUntil(
      run.pane,
      [&](const std::string& s) {
        for (const std::string& shown : underlined)
          if (s.find(shown) == std::string::npos) return false;
        // All of this must hold for one and the same screen, so a half-drawn dialog does not pass.
        // The tilde is ruled out for the whole screen, not just for the captions listed.
        return s.find("2/3") != std::string::npos && s.find('~') == std::string::npos;
      },
      &screen, true))
      << screen;
  TmuxKeys(run.pane, {"Escape"});
  EXPECT_EQ(WaitForExit(run), 0);
}

// The dialog goes to the terminal, the program's output to where it was sent.
TEST_F(ProbeScreen, RedirectedOutputDoesNotTakeTheDialog) {
  PaneRun run;
  ASSERT_TRUE(StartInPane(run, Probe() + " --dialog 300 out.txt")) << run.pane.error;
  std::string screen;
  // "before" must not be on the screen while the dialog is up, as it belongs in stdout.txt.
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"[>OK<]"}, {"before"}, &screen)) << screen;
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_EQ(WaitForExit(run), 0);
  // Compared for equality and not searched, so a single drawing sequence that strayed into
  // standard output would fail the test.
  EXPECT_EQ(FileIn(run, "stdout.txt"), "before\nafter\n");
}

}  // namespace
