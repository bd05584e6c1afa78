// From the command line to the user's steps in the dialog and the request the
// plug-in receives: texts stay exactly as typed, boxes are set only when asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "host/call/Effect.h"
#include "host/call/Progress.h"
#include "host/cli/CommandLine.h"

namespace {

// Puts the program's name before `words` and hands them over as main would get them. The status is
// ParseCommandLine's own: -1 means the line is good and `line` is filled, 0 that help or the
// version was asked for, 2 that the line is refused. `words` is a copy and argv points into it, so
// those pointers end with this call.
int Parse(std::vector<std::string> words, CommandLine& line) {
  words.insert(words.begin(), "agif");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  // argv ends in a null pointer, as C promises to main; the count passed below is words.size(),
  // which leaves it out.
  argv.push_back(nullptr);
  // Help and refusals print, so both streams are captured to keep them out of the test log.
  // GoogleTest allows one capturer per stream at a time, so both must be ended before the next
  // Parse.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = ParseCommandLine(int(words.size()), argv.data(), line);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return status;
}

// The action for control `id`, or an action of kind PM_CLOSE when there is none.
PmScriptAction ActionFor(const std::vector<PmScriptAction>& script, USHORT id) {
  // The first action on the control is returned, so a second one on the same control would go
  // unnoticed here.
  for (const PmScriptAction& a : script)
    if (a.id == id) return a;
  return PmScriptAction{PM_CLOSE, 0, "", 0};
}

// An option ending in `=` still gives a PM_TYPE action, so a field cleared on purpose differs from
// one left alone. The word after such an option is its value even with a dash in front (`--loops
// -1`), and of two --delay options the later text is typed. Numbers are not judged at this stage:
// `--y abc` goes on to the dialog.
TEST(CommandLineTest, FieldTextsReachTheirControlsAsTyped) {
  struct Case {
    std::vector<std::string> args;
    // The two dialogs have their own ids for like fields: --delay is 104 in still and 209 in
    // motion, --max-colors 106 and 211.
    USHORT control;
    const char* typed;
  } cases[] = {
      {{"still", "--delay=", "a.png"}, 104, ""},
      {{"still", "--delay", "", "a.png"}, 104, ""},
      {{"still", "--delay", " 12ab", "a.png"}, 104, " 12ab"},
      {{"still", "--loops=-1", "a.png"}, 857, "-1"},
      {{"still", "--loops", "-1", "a.png"}, 857, "-1"},
      {{"still", "-o", "out.gif", "a.png"}, 855, "out.gif"},
      {{"still", "--file=sp ace.gif", "a.png"}, 855, "sp ace.gif"},
      {{"still", "-n", "7", "a.png"}, 862, "7"},
      {{"still", "--palette", "ice", "a.png"}, 108, "ice"},
      {{"still", "--transparent-index", "12", "a.png"}, 110, "12"},
      {{"still", "--max-colors", "64", "a.png"}, 106, "64"},
      {{"still", "--size-w", "0", "--size-h=", "a.png"}, 113, "0"},
      {{"still", "--size-h=", "a.png"}, 114, ""},
      {{"still", "--cell-comment", "first", "a.png"}, 859, "first"},
      {{"still", "--gif-comment", "line1\nline2", "a.png"}, 101, "line1\nline2"},
      {{"still", "--delay", "1", "--delay", "2", "a.png"}, 104, "2"},
      {{"motion", "--x=-30", "a.png"}, 204, "-30"},
      {{"motion", "--x", "-30", "a.png"}, 204, "-30"},
      {{"motion", "--y", "abc", "a.png"}, 201, "abc"},
      {{"motion", "--delay=", "a.png"}, 209, ""},
      {{"motion", "--max-colors", "300", "a.png"}, 211, "300"},
      {{"motion", "--comment", "", "a.png"}, 205, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine line;
    // Stop at a refused line, since the script below would be made from half-filled fields.
    ASSERT_EQ(Parse(c.args, line), -1);
    std::vector<PmScriptAction> script =
        line.command == "still" ? StillScript(line.fields) : MotionScript(line.fields, true);
    PmScriptAction a = ActionFor(script, c.control);
    EXPECT_EQ(a.kind, PM_TYPE);
    EXPECT_EQ(a.text, c.typed);
    EXPECT_EQ(script.back().kind, PM_CLICK);  // OK comes last
    EXPECT_EQ(script.back().id, 1);
  }
}

// A box option can be unset, on or off. Unset gives no action, which ActionFor reports as
// PM_CLOSE, and the dialog keeps its own setting. Auto-Crop is the exception: unset, it is still
// ticked.
TEST(CommandLineTest, BoxesAreSetOnlyWhenAskedAndTheLastFormWins) {
  struct Case {
    std::vector<std::string> args;
    USHORT control;
    PmScriptKind kind;
    int value;
  } cases[] = {
      {{"still", "a.png"}, 863, PM_CLOSE, 0},
      {{"still", "--cycle", "a.png"}, 863, PM_CHECK, 1},
      {{"still", "--no-cycle", "a.png"}, 863, PM_CHECK, 0},
      {{"still", "--cycle", "--no-cycle", "a.png"}, 863, PM_CHECK, 0},
      {{"still", "--no-cycle", "--cycle", "a.png"}, 863, PM_CHECK, 1},
      {{"still", "--remap", "a.png"}, 112, PM_CHECK, 1},
      {{"still", "a.png"}, 112, PM_CLOSE, 0},
      {{"still", "--no-skip-similar-locals", "a.png"}, 858, PM_CHECK, 0},
      {{"motion", "--expand", "a.png"}, 203, PM_CHECK, 1},
      {{"motion", "a.png"}, 206, PM_CHECK, 1},  // Auto-Crop is set on every frame
      {{"motion", "--no-auto-crop", "a.png"}, 206, PM_CHECK, 0},
      {{"motion", "--dispose", "unspecified", "a.png"}, 215, PM_CLICK, 0},
      {{"motion", "--dispose", "none", "a.png"}, 214, PM_CLICK, 0},
      {{"motion", "--dispose=background", "a.png"}, 212, PM_CLICK, 0},
      {{"motion", "--dispose", "previous", "a.png"}, 213, PM_CLICK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine line;
    ASSERT_EQ(Parse(c.args, line), -1);
    // MotionScript gets Auto-Crop as a separate argument, so the caller supplies the default:
    // unset becomes true, while --no-auto-crop arrives as false.
    std::vector<PmScriptAction> script = line.command == "still"
                                             ? StillScript(line.fields)
                                             : MotionScript(line.fields, line.fields.autoCrop.value_or(true));
    PmScriptAction a = ActionFor(script, c.control);
    EXPECT_EQ(a.kind, c.kind);
    // The rows of kind PM_CLICK and PM_CLOSE carry no box state, so their `value` is not compared.
    if (c.kind == PM_CHECK) {
      EXPECT_EQ(a.value, c.value);
    }
  }
}

// The subcommand decides which options are known: --x belongs to motion, --loops to still. Host
// options such as --offset never pass through a dialog, so their values must be checked during
// parsing, down to the 0..255 range of each colour part.
TEST(CommandLineTest, BadCommandLinesExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"still"},
      {"still", "a.png", "b.png"},
      {"still", "--x", "3", "a.png"},  // a motion field
      {"motion", "--loops", "3", "a.png"},  // a still field
      {"motion", "--dispose", "sideways", "a.png"},
      {"still", "--transparent-color", "1,2", "a.png"},
      {"still", "--transparent-color", "1,2,256", "a.png"},
      {"still", "--transparent-color", "red", "a.png"},
      {"still", "--offset", "3", "a.png"},
      {"still", "--base-height", "tall", "a.png"},
      {"build", "-n", "3", "-o", "x.gif", "a.png", "b.png"},  // the count is the number of images
      {"demo", "extra"},
      {"plugins", "--delay", "3"},
  };
  for (const auto& args : cases) {
    CommandLine line;
    EXPECT_EQ(Parse(args, line), 2) << testing::PrintToString(args);
  }
  CommandLine line;
  EXPECT_EQ(Parse({"--help"}, line), 0);
  // Help wins over what build would otherwise miss, its images and file name.
  EXPECT_EQ(Parse({"build", "--help"}, line), 0);
  EXPECT_EQ(Parse({"--version"}, line), 0);
}

// A text is typed only when the whole of it fits the dialog field, so a cut
// file name can never name another file; the frame count only when the spin
// button would keep it as given. Each option at its limit passes, one more
// character is refused.
TEST(CommandLineTest, TextsLongerThanTheirFieldAndBadFrameCountsExitTwo) {
  struct Limit {
    const char* command;
    const char* option;
    // The longest text accepted, in characters. Length is the one thing tested: `1111` passes for
    // --max-colors, although the dialog takes no more than 256.
    size_t most;
  } limits[] = {
      {"still", "--file", 254},         {"still", "--cell-comment", 254}, {"still", "--gif-comment", 254},
      {"still", "--palette", 63},       {"still", "--delay", 7},          {"still", "--loops", 7},
      {"still", "--size-w", 7},         {"still", "--size-h", 7},         {"still", "--max-colors", 4},
      {"still", "--transparent-index", 4}, {"motion", "--x", 5},        {"motion", "--y", 5},
      {"motion", "--delay", 7},         {"motion", "--max-colors", 4},    {"motion", "--comment", 256},
      {"build", "--file", 254},         {"build", "--comment", 256},      {"demo", "--file", 254},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(std::string(l.command) + " " + l.option);
    const std::string command = l.command, option = l.option;
    // Makes an otherwise complete command line, so that the length alone can cause a refusal: one
    // image for still and motion, two for build, none for demo. Build also gets -o, unless --file,
    // which sets the same field, is the option on trial.
    auto args = [&](size_t length) {
      std::vector<std::string> a = {command, option + "=" + std::string(length, '1')};
      if (command == "build" && option != "--file") a.push_back("-o=x.gif");
      if (command != "demo") a.push_back("a.png");
      if (command == "build") a.push_back("b.png");
      return a;
    };
    CommandLine fits, over;
    EXPECT_EQ(Parse(args(l.most), fits), -1);
    EXPECT_EQ(Parse(args(l.most + 1), over), 2);
  }
  // 1 and 100 lie just outside the accepted 2..99; the others are texts that are not plain digits,
  // or numbers further out.
  for (const char* frames : {"1", "100", "0", "-3", "abc", "", "3x", " 3", "+3", "999"}) {
    CommandLine line;
    EXPECT_EQ(Parse({"still", "-n", frames, "a.png"}, line), 2) << "-n '" << frames << "'";
  }
  // Both ends of the range pass, and so does a leading zero.
  for (const char* frames : {"2", "02", "99"}) {
    CommandLine line;
    EXPECT_EQ(Parse({"still", "-n", frames, "a.png"}, line), -1) << "-n " << frames;
  }
}

TEST(CommandLineTest, HostOptionsFillThePlacement) {
  CommandLine line;
  // `-5,7` starts with a dash but is still read as the value of --offset.
  ASSERT_EQ(Parse({"motion", "--transparent-color", "1,2,3", "--offset", "-5,7", "--base-height", "90", "-q", "a.png"},
                  line),
            -1);
  EXPECT_EQ(line.host.placement.transparentColor[0], 1);
  EXPECT_EQ(line.host.placement.transparentColor[1], 2);
  EXPECT_EQ(line.host.placement.transparentColor[2], 3);
  EXPECT_EQ(line.host.placement.offsetX, -5);
  EXPECT_EQ(line.host.placement.offsetY, 7);
  // value_or(-1) turns an unset height into a failed comparison instead of a read of an empty
  // optional.
  EXPECT_EQ(line.host.placement.baseHeight.value_or(-1), 90);
  EXPECT_TRUE(line.host.quiet);

  CommandLine plain;
  ASSERT_EQ(Parse({"build", "-o", "x.gif", "-i", "a.png", "b.png", "c.png"}, plain), -1);
  // -i takes no value, so the a.png after it counts as the first of three images.
  EXPECT_EQ(plain.images.size(), 3u);
  EXPECT_EQ(plain.host.placement.transparentColor[0], 255);
  EXPECT_EQ(plain.host.placement.transparentColor[1], 0);
  EXPECT_EQ(plain.host.placement.transparentColor[2], 255);
  EXPECT_FALSE(plain.host.placement.baseHeight.has_value());
  EXPECT_TRUE(plain.host.interactive);
  EXPECT_EQ(plain.fields.file.value_or(""), "x.gif");
}

// Delays a browser stretches, and delays a GIF cannot store, are told.
TEST(CommandLineTest, ShortAndUnevenDelaysGetANote) {
  // Two things bring a note: a delay under 20 ms, and one that is no multiple of 10 ms, such as
  // 1001. Leading blanks and a trailing unit do not hide the number, as ` 5ms` shows. 655350 is
  // the longest delay the dialog takes and a multiple of 10, so it passes without one.
  const struct {
    const char* text;
    bool note;
  } cases[] = {{"0", true}, {"19", true}, {" 5ms", true}, {"20", false}, {"1000", false},
               {"25", true}, {"1001", true}, {"655350", false}, {"", false},  {"-5", false}, {"abc", false}};
  for (const auto& c : cases)
    EXPECT_EQ(!DelayNote(std::string(c.text)).empty(), c.note) << '"' << c.text << '"';
  EXPECT_EQ(DelayNote(std::nullopt), "");
  EXPECT_NE(DelayNote(std::string("10")).find("100 ms"), std::string::npos);
  // GIF delays are whole hundredths of a second: 25 / 10 gives 2 of them, and the remaining 5 ms
  // are dropped.
  EXPECT_NE(DelayNote(std::string("25")).find("stored as 20 ms"), std::string::npos);

  FieldOptions once;
  once.loops = "3";
  EXPECT_EQ(CycleNote(once), "");
  // The note depends on both fields together, so the same object is asked again with the cycle now
  // off.
  once.cycle = false;
  EXPECT_EQ(CycleNote(once), "note: --loops 3 does nothing with --no-cycle: the animation plays once");
}

TEST(EffectRequestTest, CarriesThePictureThePlacementAndThePlugin) {
  HostPicture picture;
  picture.width = 4;
  picture.height = 3;
  // 4 x 3 pixels of 3 bytes each make 36.
  picture.pixels.assign(36, 0);
  LoadedPlugin plugin;
  int record = 0;
  plugin.info.pluginData = &record;
  plugin.hmodPlugin = 77;
  HostPlacement placement;
  placement.transparentColor[0] = 9;
  placement.offsetX = -3;
  placement.offsetY = 5;
  EffectRequest r = BuildEffectRequest(plugin, picture, placement, 6);
  EXPECT_EQ(r.transparentColor[0], 9);
  // The parts of the colour not set above keep their defaults, 0 and 255.
  EXPECT_EQ(r.transparentColor[1], 0);
  EXPECT_EQ(r.transparentColor[2], 255);
  // The request points into the picture's own bytes, so the picture must outlive the request.
  EXPECT_EQ(r.pixels, picture.pixels.data());
  EXPECT_EQ(r.width, 4);
  EXPECT_EQ(r.height, 3);
  EXPECT_EQ(r.offsetX, -3);
  EXPECT_EQ(r.offsetY, 5);
  EXPECT_EQ(r.baseHeight, 3);  // the picture's own height unless asked
  EXPECT_EQ(r.pluginData, &record);
  EXPECT_EQ(r.hwndOwner, HWND_DESKTOP);
  EXPECT_EQ(r.hmodPlugin, HMODULE(77));
  EXPECT_EQ(r.progressContext, 6u);
  ASSERT_NE(r.NotifyDialogOpened, nullptr);
  ASSERT_NE(r.ReportProgress, nullptr);
  placement.baseHeight = 40;
  EXPECT_EQ(BuildEffectRequest(plugin, picture, placement, 1).baseHeight, 40);
}

TEST(ProgressTest, LineShowsPercentAndFrame) {
  EXPECT_EQ(ProgressLine(0, 1, 0, 10), "[..........]   0%");
  EXPECT_EQ(ProgressLine(50, 2, 6, 10), "[#####.....]  50%  frame 2 of 6");
  // The bar rounds down: 99 % of 10 places is 9, so a full bar cannot show before the work is
  // done.
  EXPECT_EQ(ProgressLine(99, 6, 6, 10), "[#########.]  99%  frame 6 of 6");
}

// A pipe takes the place of the terminal, so the bytes drawn can be counted afterwards. The text
// is short enough for the pipe's buffer, which lets all writing finish before the first read.
TEST(ProgressTest, BarIsDrawnOnlyWhenEnabledAndClearedAtTheEnd) {
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  ProgressSetup(false, pipes[1]);
  ReportProgressToBar(10, 1);
  ProgressSetup(true, pipes[1]);
  ProgressStartFrame(2, 3);
  // With frame 2 of 3 the whole build stands at (100 + p) / 3: 0 gives 33, 33 gives 44 and 66
  // gives 55. Repeated values draw nothing new, so six reports make three drawings.
  for (int p : {0, 0, 0, 33, 33, 66}) ReportProgressToBar(p, 2);
  ReportProgressToBar(-1, 2);
  ReportProgressToBar(-1, 2);  // nothing left to clear
  // The read loop ends when the last writing end is closed; left open, read would wait for ever.
  close(pipes[1]);
  std::string drawn;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipes[0], buffer, sizeof buffer)) > 0) drawn.append(buffer, size_t(n));
  close(pipes[0]);
  // One bar for the whole build: frame 2 of 3 covers 33..66 %.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 4);  // 33, 44, 55 and the clearing
  EXPECT_NE(drawn.find(" 33%  frame 2 of 3"), std::string::npos);
  EXPECT_NE(drawn.find(" 55%  frame 2 of 3"), std::string::npos);
  EXPECT_EQ(drawn.find(" 66%"), std::string::npos);
  EXPECT_EQ(drawn.find(" 10%"), std::string::npos);
  // A carriage return and the terminal's erase-to-end-of-line sequence, four bytes together, leave
  // the line empty for what is printed next.
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K");
  // The bar's settings outlive this test, so it is switched off here and no longer points at the
  // closed pipe.
  ProgressSetup(false, 2);
}

}  // namespace
