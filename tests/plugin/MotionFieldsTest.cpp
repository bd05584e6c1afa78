// Dialog 200: what a fresh plug-in shows, the position from the host, the cell
// counter from the state file, the number rule, and what is remembered.
#include <fstream>

#include "anim/StateFile.h"
#include "plugin/DLGAGIF2.h"
#include "plugin/DialogLifecycle.h"
#include "plugin/Fields.h"
#include "plugin/PluginKind.h"
#include "tests/plugin/FieldsHarness.h"
#include "tests/plugin/TemplateLayout.h"

namespace {

// RecordSettings is a plain function with no fixture to write into, so it shares this static list
// with the tests.
std::vector<MotionSettings>& ReadSettings() {
  static std::vector<MotionSettings> read;
  return read;
}

// The plug-in's own table, with an apply that records what the fields read
// as instead of acting on it, and the preset texts put in after filling.
PluginKind recording;

// Each call appends one entry, so the size of the list tells a test how often apply ran. The
// settings arrive as read, with invalid numbers as empty optionals.
int32_t RecordSettings(EffectRequest* request) {
  ReadSettings().push_back(GetAGIF2Stuff(request));
  return 1;
}

// Takes the place of the table's own fill. The preset texts go in after the real fill, which would
// otherwise write over them.
void FillThenPreset(HWND hwnd, EffectRequest& request) {
  // As the checks before the dialog leave it: the animation they read.
  auto& data = *static_cast<MotionDialogData*>(request.pluginData);
  StateFile file;
  // A state file that cannot be opened leaves an empty AnimationSeen, the case in which the
  // counter test expects "?/?".
  data.animationAtStart =
      OpenStateFile(file, data.stateFile) == StateError::kNone ? SeenAnimation(file) : AnimationSeen{};
  kThisPlugin.fill(hwnd, request);
  ApplyPresetTexts(hwnd);
}

// Runs dialog 200 with a copy of the plug-in's table in which fill and apply are replaced. `data`
// lives as long as the fixture, so several Run calls in one test act as repeated openings of the
// same dialog, and what one remembers the next one shows.
class MotionFields : public InFreshDir {
 protected:
  void SetUp() override {
    InFreshDir::SetUp();
    // Both lists are static and outlive a test, so entries from an earlier one must go.
    ReadSettings().clear();
    PresetTexts().clear();
    // The copy comes first, or it would undo the two replacements. `recording` is a template
    // argument of DialogProcedureOf, so it cannot be an ordinary member of the fixture.
    recording = kThisPlugin;
    recording.fill = FillThenPreset;
    recording.apply = RecordSettings;
    request.pluginData = &data;
    request.hmodPlugin = hmod_;
    // With these sizes and zero offsets the starting y works out as 10 - 0 - 10 - 1 = -1, which
    // the dialog shows as 0.
    request.width = 20;
    request.height = 10;
    request.baseHeight = 10;
  }
  // Plays one scripted dialog and returns how its controls looked at the end. The script has to be
  // installed before WinDlgBox, which returns only when the dialog is over. Exactly one dialog is
  // expected for each call, also for later calls in the same test, and no action may be rejected.
  PmDialogView Run(const std::vector<PmScriptAction>& actions) {
    PmScriptedInstall(actions);
    // The real dialog procedure; the may-open check is left to the lifecycle tests.
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, DialogProcedureOf<recording>, hmod_, DLG_AGIF2, &request);
    EXPECT_EQ(PmScriptedDialogs().size(), 1u);
    EXPECT_TRUE(PmScriptedRejectedActions().empty());
    // EXPECT_EQ does not stop the test, so an empty list must not reach back().
    return PmScriptedDialogs().empty() ? PmDialogView{} : PmScriptedDialogs().back().finalView;
  }
  PmDialogView Start() { return Run({}); }
  // Writes a state file that is only an encoded header, with no cell data. The temporary stream
  // closes at the end of its statement, so the file is complete before a dialog opens it.
  static void WriteHeader(int32_t framesStored, int32_t numFrames) {
    AnimHeader header;
    header.framesStored = framesStored;
    header.numFrames = numFrames;
    auto bytes = EncodeAnimHeader(header);
    std::ofstream(kStateFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  MotionDialogData data;  // as registration makes it
  EffectRequest request{};
};

// This needs no directory or state file, so it goes without the fixture and registers the
// resources itself.
TEST(MotionTemplate, MatchesTheDialogAndFitsACharacterScreen) {
  PmRegisterModuleResources(PluginResources());
  const PmDialogTemplate* dlg = PmFindDialogTemplate(PmModuleOfAddress(PluginResources()), DLG_AGIF2);
  ASSERT_NE(dlg, nullptr);
  EXPECT_STREQ(dlg->title, "KV+T Animated GIF (2) - Add Motion [v1.1]");
  EXPECT_EQ(dlg->cx, 269);
  EXPECT_EQ(dlg->cy, 161);
  const std::vector<ExpectedControl> controls = {
      {553, PM_GROUPBOX, "Cell"},           {557, PM_LABEL, "Position"},
      {65535, PM_LABEL, "Comment"},         {206, PM_CHECKBOX, "Auto-C~rop"},
      {204, PM_ENTRYFIELD, ""},             {201, PM_ENTRYFIELD, ""},
      {202, PM_LABEL, "0/0"},               {207, PM_LABEL, "Delay"},
      {203, PM_CHECKBOX, "~Expand & Store"}, {209, PM_ENTRYFIELD, ""},
      {205, PM_MLE, ""},                    {208, PM_GROUPBOX, "Disposal"},
      {215, PM_RADIOBUTTON, "~Unspecified"}, {214, PM_RADIOBUTTON, "Do~n't dispose"},
      {212, PM_RADIOBUTTON, "Restore ~background"}, {213, PM_RADIOBUTTON, "Restore ~previous"},
      {2, PM_PUSHBUTTON, "~Cancel"},        {1, PM_PUSHBUTTON, "~Add"},
      {210, PM_LABEL, "Max Colors"},        {211, PM_ENTRYFIELD, ""},
  };
  ExpectTemplate(*dlg, controls);
  // From here on the checks concern how controls lie relative to each other, not their exact
  // coordinates.
  ExpectInside(*dlg, DID_MOTIONCELL_GROUP,
               {DID_AUTOCROP, DID_POSITION_LABEL, DID_XPOS, DID_YPOS, DID_EXPANDANDSTORE, DID_MOTIONDELAY_LABEL,
                DID_MOTIONDELAY, DID_MOTIONMAXCOLORS_LABEL, DID_MOTIONMAXCOLORS});
  ExpectInside(*dlg, DID_DISPOSAL_GROUP,
               {DID_DISPOSEUNSPECIFIED, DID_DONTDISPOSE, DID_RESTOREBACKGROUND, DID_RESTOREPREVIOUS});
  ExpectLeftOf(*dlg, DID_XPOS, DID_YPOS);
  ExpectLeftOf(*dlg, DID_MOTIONCELL_GROUP, DID_DISPOSAL_GROUP);
  ExpectAbove(*dlg, DID_COUNTER, DID_DISPOSAL_GROUP);
  ExpectAbove(*dlg, DID_MOTIONCELL_GROUP, DID_COMMENT);
  ExpectAbove(*dlg, DID_DISPOSAL_GROUP, DID_COMMENT);
  ExpectAbove(*dlg, DID_COMMENT, DID_OK);
  ExpectFitsCharacterScreen(*dlg);
}

TEST_F(MotionFields, FreshPluginShowsItsInitialEntries) {
  WriteHeader(1, 3);
  PmDialogView view = Start();
  // A text limit counts characters and does not replace the range check: 7 characters let 1000000
  // into the delay field, although 655351 is already refused.
  struct Shown {
    USHORT id;
    const char* text;
    int textLimit;
  } shown[] = {{DID_COMMENT, "", 256}, {DID_MOTIONDELAY, "1000", 7}, {DID_XPOS, "0", 5}, {DID_YPOS, "0", 5},
               {DID_MOTIONMAXCOLORS, "", 4}};
  for (const Shown& s : shown) {
    EXPECT_EQ(Control(view, s.id).text, s.text) << s.id;
    EXPECT_EQ(Control(view, s.id).textLimit, s.textLimit) << s.id;
  }
  struct Box {
    USHORT id;
    int checked;
  } boxes[] = {{DID_AUTOCROP, 1},          {DID_EXPANDANDSTORE, 0},    {DID_DISPOSEUNSPECIFIED, 0},
               {DID_DONTDISPOSE, 1},       {DID_RESTOREBACKGROUND, 0}, {DID_RESTOREPREVIOUS, 0}};
  for (const Box& b : boxes) EXPECT_EQ(Control(view, b.id).checked, b.checked) << b.id;
  EXPECT_EQ(Control(view, DID_COUNTER).text, "2/3");
}

// The counter shows the stored cells plus one, over the total: 98 stored of 99 gives "99/99".
TEST_F(MotionFields, CounterNamesTheCellBeingAdded) {
  struct Case {
    int32_t stored, frames;
    const char* text;
  } cases[] = {{1, 3, "2/3"}, {1, 2, "2/2"}, {98, 99, "99/99"}};
  for (const Case& c : cases) {
    WriteHeader(c.stored, c.frames);
    EXPECT_EQ(Control(Start(), DID_COUNTER).text, c.text);
  }
  // Gone since the checks before the dialog read it: the counter does not guess.
  std::filesystem::remove(kStateFileName);
  EXPECT_EQ(Control(Start(), DID_COUNTER).text, "?/?");
  // The file exists but is too short to hold a header, and it must look the same as a missing one.
  std::ofstream(kStateFileName) << "short";
  EXPECT_EQ(Control(Start(), DID_COUNTER).text, "?/?");
}

TEST_F(MotionFields, PositionStartsFromTheHostEveryTime) {
  // x is the host's offset unchanged. y is baseHeight - offsetY - height - 1, held between 0 and
  // INT32_MAX. The third case gives 100 - 90 - 20 - 1 = -11, shown as 0; the fourth gives 2 - 0 -
  // 1 - 1 = 0 without any clamping. In the last, subtracting INT32_MIN gives 4294967293, which is
  // too large for 32 bits and is shown as 2147483647.
  struct Case {
    int32_t offsetX, offsetY, height, baseHeight;
    const char* x;
    const char* y;
  } cases[] = {
      {0, 0, 10, 10, "0", "0"},        // 10 - 0 - 10 - 1 = -1: shown as 0
      {12, 5, 20, 100, "12", "74"},    // 100 - 5 - 20 - 1
      {-7, 90, 20, 100, "-7", "0"},    // below zero: 0
      {3, 0, 1, 2, "3", "0"},
      {0, INT32_MIN, 1, INT32_MAX, "0", "2147483647"},  // no overflow on odd host values
  };
  for (const Case& c : cases) {
    request.offsetX = c.offsetX;
    request.offsetY = c.offsetY;
    request.height = c.height;
    request.baseHeight = c.baseHeight;
    // Whatever the user typed the last time.
    PmDialogView view = Run({Type(DID_XPOS, "33"), Type(DID_YPOS, "44"), Enter()});
    EXPECT_EQ(ReadSettings().back().x, 33);
    view = Start();
    EXPECT_EQ(Control(view, DID_XPOS).text, c.x);
    EXPECT_EQ(Control(view, DID_YPOS).text, c.y);
    // The stored numbers are reset along with the visible texts.
    EXPECT_EQ(std::to_string(data.x), c.x);
    EXPECT_EQ(std::to_string(data.y), c.y);
  }
}

TEST_F(MotionFields, NumberRuleOfEveryField) {
  using F = NumberEntry MotionSettings::*;
  const NumberEntry bad = std::nullopt;  // an invalid entry
  // Leading blanks and a sign are allowed, and reading stops at the first character that is not a
  // digit, so "  -3x" gives -3. A text without digits is invalid, except that a completely empty
  // Max Colors gives -1, meaning left blank. Numbers out of range are refused, neither clamped nor
  // wrapped: 2147483647 passes and 2147483648 does not.
  struct Case {
    USHORT id;
    F field;
    const char* text;
    NumberEntry value;
  } cases[] = {
      {DID_MOTIONDELAY, &MotionSettings::delay, "1500", 1500},
      {DID_MOTIONDELAY, &MotionSettings::delay, "655350", 655350},
      {DID_MOTIONDELAY, &MotionSettings::delay, "655351", bad},
      {DID_MOTIONDELAY, &MotionSettings::delay, "-1", bad},
      {DID_MOTIONDELAY, &MotionSettings::delay, "", bad},
      {DID_MOTIONDELAY, &MotionSettings::delay, "12abc", 12},
      {DID_MOTIONMAXCOLORS, &MotionSettings::maxColors, "3", bad},
      {DID_MOTIONMAXCOLORS, &MotionSettings::maxColors, "4", 4},
      {DID_MOTIONMAXCOLORS, &MotionSettings::maxColors, "256", 256},
      {DID_MOTIONMAXCOLORS, &MotionSettings::maxColors, "", -1},
      {DID_MOTIONMAXCOLORS, &MotionSettings::maxColors, " ", bad},
      {DID_XPOS, &MotionSettings::x, "-30", -30},
      {DID_XPOS, &MotionSettings::x, "", bad},
      {DID_XPOS, &MotionSettings::x, "abc", bad},
      {DID_XPOS, &MotionSettings::x, "  -3x", -3},
      {DID_XPOS, &MotionSettings::x, "+5", 5},
      {DID_XPOS, &MotionSettings::x, "-559038737", bad},  // typed, the old invalid marker is still refused
      {DID_XPOS, &MotionSettings::x, "2147483647", 2147483647},
      {DID_XPOS, &MotionSettings::x, "-2147483648", INT32_MIN},
      {DID_XPOS, &MotionSettings::x, "2147483648", bad},
      {DID_XPOS, &MotionSettings::x, "99999999999", bad},
      {DID_XPOS, &MotionSettings::x, "-99999999999999999999999", bad},
      {DID_YPOS, &MotionSettings::y, "-30", -30},
      {DID_YPOS, &MotionSettings::y, "0", 0},
      {DID_YPOS, &MotionSettings::y, "", bad},
  };
  for (const Case& c : cases) {
    ReadSettings().clear();
    // Preset rather than typed, because the position fields take only 5 characters and
    // "-2147483648" has 11.
    PresetTexts() = {{c.id, c.text}};
    Run({Enter()});
    // One entry is expected for the invalid texts too: the fields pass them on as empty optionals
    // and do not hold back OK.
    ASSERT_EQ(ReadSettings().size(), 1u);
    EXPECT_EQ(ReadSettings()[0].*c.field, c.value) << "field " << c.id << " text \"" << c.text << '"';
  }
}

TEST_F(MotionFields, DisposalButtonsAreOneGroup) {
  Run({Click(DID_RESTOREBACKGROUND), Enter()});
  // This dialog opens with the first run's choice remembered, so two clicks have to clear that
  // button as well as each other.
  Run({Click(DID_RESTOREPREVIOUS), Click(DID_DISPOSEUNSPECIFIED), Enter()});
  ASSERT_EQ(ReadSettings().size(), 2u);
  // These references point into the shared list; another Run could grow it and leave them
  // dangling.
  const MotionSettings& first = ReadSettings()[0];
  EXPECT_EQ(first.dontDispose, 0);
  EXPECT_EQ(first.restoreBackground, 1);
  const MotionSettings& second = ReadSettings()[1];
  EXPECT_EQ(second.disposeUnspecified + second.dontDispose + second.restoreBackground + second.restorePrevious, 1);
  EXPECT_EQ(second.disposeUnspecified, 1);
}

TEST_F(MotionFields, EntriesAreRememberedWhenOkIsPressedOnly) {
  // Starting from the initial entries, the clicks turn Auto-Crop off and Expand & Store on. The
  // second run touches neither, so both must carry over to the final check.
  Run({Type(DID_COMMENT, "cell two"), Type(DID_MOTIONDELAY, "250"), Type(DID_MOTIONMAXCOLORS, "32"),
       Click(DID_AUTOCROP), Click(DID_EXPANDANDSTORE), Click(DID_RESTOREPREVIOUS), Enter()});
  // Invalid numbers keep the last valid ones; an empty Max Colors is a valid blank.
  Run({Type(DID_COMMENT, "cell three"), Type(DID_MOTIONDELAY, "slow"), Type(DID_MOTIONMAXCOLORS, "999"), Enter()});
  ASSERT_EQ(ReadSettings().size(), 2u);
  EXPECT_FALSE(ReadSettings()[1].delay.has_value());
  EXPECT_FALSE(ReadSettings()[1].maxColors.has_value());
  EXPECT_EQ(ReadSettings()[1].comment, "cell three");

  // Neither way of leaving without OK may store anything. The click would turn Expand & Store off
  // again and the typed delay would replace 250, so the checks below would notice either one.
  Run({Type(DID_COMMENT, "cancelled"), Click(DID_EXPANDANDSTORE), Click(DID_CANCEL)});
  Run({Type(DID_MOTIONDELAY, "1"), {PM_CLOSE, 0, "", 0}});

  PmDialogView view = Start();
  EXPECT_EQ(Control(view, DID_COMMENT).text, "cell three");
  EXPECT_EQ(Control(view, DID_MOTIONDELAY).text, "250");
  EXPECT_EQ(Control(view, DID_MOTIONMAXCOLORS).text, "32");
  EXPECT_EQ(Control(view, DID_AUTOCROP).checked, 0);
  EXPECT_EQ(Control(view, DID_EXPANDANDSTORE).checked, 1);
  EXPECT_EQ(Control(view, DID_RESTOREPREVIOUS).checked, 1);
  EXPECT_EQ(Control(view, DID_DONTDISPOSE).checked, 0);

  // A blank replaces the remembered 32, unlike the invalid "999" before it. It is stored as -1 and
  // must come back as an empty text, not as "-1".
  Run({Type(DID_MOTIONMAXCOLORS, ""), Enter()});
  EXPECT_EQ(data.maxColors, -1);
  EXPECT_EQ(Control(Start(), DID_MOTIONMAXCOLORS).text, "");
}

}  // namespace
