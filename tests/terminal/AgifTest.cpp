// The real agif with -i in tmux: the plug-ins' dialogs as a person sees them,
// filled in with the keyboard, their screens compared with the expected ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "anim/StateFile.h"
#include "tests/support/SanitizerLog.h"
#include "tests/terminal/PaneRun.h"
#include "tests/terminal/RealTemplates.h"

namespace {

std::string AgifProgram() { return ShellWord(BinDir() + "/agif"); }

// The animation state file that agif left in the run's folder.
StateContents StateIn(const PaneRun& run) {
  // A failed read is reported but does not end the test, so callers check the number of cells
  // before they index them.
  StateContents state;
  StateFileAccess folder;
  folder.folder = run.dir;
  EXPECT_EQ(ReadStateContents(state, folder), StateError::kNone);
  return state;
}

// gtest builds a new fixture for each test, so each one gets its own folder and no animation state
// carries over from another.
class AgifDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    WriteTestPicture(run, "frame1.ppm", 16, 12, 0);
    WriteTestPicture(run, "frame2.ppm", 16, 12, 1);
  }
  // Add Still without a dialog, for an animation of `frames` frames.
  void StartAnimation(int frames) {
    // Runs in the run's folder, so that the state file is there for the agif started later in the
    // pane. All output is thrown away; sanitizer findings go to log files instead, which are
    // checked afterwards.
    std::string command = "cd " + ShellWord(run.dir) + " && env" + SanitizerEnvironmentWords(SanitizerLogPrefix(run)) +
                          " " + AgifProgram() + " still frame1.ppm -q -o out.gif -n " + std::to_string(frames) +
                          " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ExpectNoSanitizerReport(run);
  }
  PaneRun run;
};

TEST_F(AgifDialogs, AddStillRefusesABadDelayThenCreates) {
  ASSERT_TRUE(StartInPane(run, AgifProgram() + " still frame1.ppm -i -o out.gif")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(WaitForExpectedScreen(run, "add-still.txt", "[out.gif", &screen));

  // From the file name to the delay, which Tab selects: typing replaces it.
  for (int i = 0; i < 10; ++i) TmuxKeys(run.pane, {"Tab"});
  TmuxType(run.pane, "abc");
  // Waits until the typed text is on the screen before Enter is sent.
  ASSERT_TRUE(TmuxWaitFor(run.pane, "[abc", &screen)) << screen;
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_TRUE(WaitForExpectedScreen(run, "add-still-refused.txt", "Delay value is invalid;", &screen));

  TmuxKeys(run.pane, {"Enter"});
  // The first Enter only closes the message box. Both conditions are needed: the box has gone and
  // the dialog still holds the refused text.
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"[abc"}, {"Delay value is invalid;"}, &screen))
      << "the entry stays after the refusal\n" << screen;
  // One BSpace for each letter of "abc", so that "500" stands alone in the field.
  TmuxKeys(run.pane, {"BSpace", "BSpace", "BSpace"});
  TmuxType(run.pane, "500");
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_EQ(WaitForExit(run), 0) << FileIn(run, "stderr.txt");
  StateContents state = StateIn(run);
  EXPECT_EQ(state.header.framesStored, 1);
  ASSERT_EQ(state.cells.size(), 1u);
  EXPECT_EQ(state.cells[0].record.delay, 500);  // milliseconds, as typed
}

TEST_F(AgifDialogs, AddMotionShowsTheCounterAndTakesADisposalMnemonic) {
  StartAnimation(3);
  ASSERT_TRUE(StartInPane(run, AgifProgram() + " motion frame2.ppm -i")) << run.pane.error;
  std::string screen;
  // One of the three frames is stored, so the counter shows the second, the one being added.
  ASSERT_TRUE(WaitForExpectedScreen(run, "add-motion.txt", "2/3", &screen));

  // Alt+B picks the radio button from the keyboard. The wait below checks that the old choice was
  // cleared too, before Enter accepts the dialog.
  TmuxKeys(run.pane, {"M-b"});
  ASSERT_TRUE(TmuxWaitForAll(run.pane, {"(*) Restore background", "( ) Don't dispose"}, {}, &screen)) << screen;
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_EQ(WaitForExit(run), 0) << FileIn(run, "stderr.txt");
  StateContents state = StateIn(run);
  EXPECT_EQ(state.header.framesStored, 2);
  ASSERT_EQ(state.cells.size(), 2u);
  EXPECT_EQ(state.cells[1].record.disposal, 2);  // restore to background
}

TEST_F(AgifDialogs, EscCancelsAndLeavesNoAnimation) {
  ASSERT_TRUE(StartInPane(run, AgifProgram() + " still frame1.ppm -i -o out.gif")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitFor(run.pane, "[out.gif", &screen)) << screen;
  TmuxKeys(run.pane, {"Escape"});
  // Cancelling ends with status 1, and the check below makes sure that no state file was left
  // behind.
  EXPECT_EQ(WaitForExit(run), 1);
  EXPECT_FALSE(ExistsIn(run, "KVTAGIF1.DAT"));
}

TEST_F(AgifDialogs, BuildShowsEachFramesDialogInTurn) {
  ASSERT_TRUE(StartInPane(run, AgifProgram() + " build -i -o built.gif frame1.ppm frame2.ppm")) << run.pane.error;
  std::string screen;
  ASSERT_TRUE(TmuxWaitFor(run.pane, "[built.gif", &screen)) << screen;
  TmuxKeys(run.pane, {"Enter"});
  // Only the second frame's dialog shows "2/2". Waiting for it keeps the next Enter from being
  // sent while the first dialog is still up.
  ASSERT_TRUE(TmuxWaitFor(run.pane, "2/2", &screen)) << screen;
  TmuxKeys(run.pane, {"Enter"});
  ASSERT_EQ(WaitForExit(run), 0) << FileIn(run, "stderr.txt");
  EXPECT_TRUE(ExistsIn(run, "built.gif"));
  // Unlike the still and motion runs above, a finished build leaves only the GIF and no state
  // file.
  EXPECT_FALSE(ExistsIn(run, "KVTAGIF1.DAT"));
}

}  // namespace
