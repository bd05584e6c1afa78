// Dialog 100: what a fresh plug-in shows, the number rule of every field, the
// palette, and what is remembered from one dialog to the next.
#include <fstream>

#include "plugin/DLGAGIF1.h"
#include "plugin/DialogLifecycle.h"
#include "plugin/Fields.h"
#include "plugin/PluginKind.h"
#include "tests/plugin/FieldsHarness.h"
#include "tests/plugin/TemplateLayout.h"

namespace {

// The list is a function-local static because RecordSettings is called through a plain function
// pointer and can't reach a fixture. It outlives each test, so SetUp empties it. Within a test it
// grows by one entry for every apply, and the tests index it in that order.
std::vector<StillSettings>& ReadSettings() {
  static std::vector<StillSettings> read;
  return read;
}

// The plug-in's own table, with an apply that records what the fields read
// as instead of acting on it, and the preset texts put in after filling.
PluginKind recording;

// Reads the fields through GetAGIF1Stuff while the dialog's request is at hand and keeps the
// result, so a test can look at it after the dialog has ended.
int32_t RecordSettings(EffectRequest* request) {
  ReadSettings().push_back(GetAGIF1Stuff(request));
  return 1;
}

// The order matters: the plug-in's own fill writes the remembered entries first, and the preset
// texts then replace some of them. The other way round, fill would overwrite the presets. Presets
// are set by the program rather than typed, so a field's text limit doesn't shorten them.
void FillThenPreset(HWND hwnd, EffectRequest& request) {
  kThisPlugin.fill(hwnd, request);
  ApplyPresetTexts(hwnd);
}

// Runs the plug-in's dialog from a script and keeps its memory in data, which lasts for the whole
// test. A second Run therefore opens on what the first one left behind, and this is how the tests
// see what is remembered.
class StillFields : public InFreshDir {
 protected:
  // The base goes first, since hmod_ comes from it and is used below. The two static lists are
  // cleared because they would otherwise carry entries over from the test before.
  void SetUp() override {
    InFreshDir::SetUp();
    ReadSettings().clear();
    PresetTexts().clear();
    // DialogProcedureOf takes this table as a template argument, so it has to be an object with
    // static storage, not a fixture member. Its contents are set at run time: a copy of the real
    // table, with fill and apply then replaced. Copying after those two lines would undo them.
    recording = kThisPlugin;
    recording.fill = FillThenPreset;
    recording.apply = RecordSettings;
    // The request points at the fixture's own data, so a test can reset the memory by assigning to
    // data without touching the request.
    request.pluginData = &data;
    request.hmodPlugin = hmod_;
  }
  // One dialog with the given user actions; returns what it showed at its end.
  PmDialogView Run(const std::vector<PmScriptAction>& actions) {
    // The script has to be in place before WinDlgBox, which returns only when the dialog has
    // ended. The count of one below also holds on a test's second or third Run, so each install
    // has to start the list of dialogs afresh.
    PmScriptedInstall(actions);
    // The real dialog procedure; the may-open check is left to the lifecycle tests.
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, DialogProcedureOf<recording>, hmod_, DLG_AGIF1, &request);
    EXPECT_EQ(PmScriptedDialogs().size(), 1u);
    EXPECT_TRUE(PmScriptedRejectedActions().empty());
    // EXPECT_EQ records a failure and goes on, so an empty list can still get here; back() on it
    // would be undefined.
    return PmScriptedDialogs().empty() ? PmDialogView{} : PmScriptedDialogs().back().finalView;
  }
  // The texts each field shows when the dialog starts.
  PmDialogView Start() { return Run({}); }
  // The path is relative to the current directory. A PALETTE directory that already exists is no
  // error, so several palettes can be written. Binary mode keeps bytes such as 10 from being
  // translated as line ends.
  void WritePalette(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directory("PALETTE");
    std::ofstream("PALETTE/" + name + ".PAL", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  StillDialogData data;  // as registration makes it
  EffectRequest request{};
};

// A plain TEST without the fixture: the template is looked up as a resource and no dialog is run.
// The resources are registered before the lookup, which goes by module and dialog id.
TEST(StillTemplate, MatchesTheDialogAndFitsACharacterScreen) {
  PmRegisterModuleResources(PluginResources());
  const PmDialogTemplate* dlg = PmFindDialogTemplate(PmModuleOfAddress(PluginResources()), DLG_AGIF1);
  // Stops here on a missing template, because everything after it dereferences dlg.
  ASSERT_NE(dlg, nullptr);
  EXPECT_STREQ(dlg->title, "KV+T Animated GIF (1) - Add Still [v1.1]");
  EXPECT_EQ(dlg->cx, 239);
  EXPECT_EQ(dlg->cy, 250);
  // The order counts, since ExpectTemplate compares entry by entry. Four labels share the id 65535
  // and can be told apart only by their position, so the layout checks below, which go by id,
  // leave them out. A tilde stands before the mnemonic letter.
  const std::vector<ExpectedControl> controls = {
      {553, PM_GROUPBOX, "Animation"}, {158, PM_LABEL, "Num Frames"},   {555, PM_GROUPBOX, "Colormaps"},
      {561, PM_LABEL, "File Name"},    {102, PM_GROUPBOX, "Cell"},       {65535, PM_LABEL, "GIF Comment"},
      {65535, PM_LABEL, "Cell Comment"}, {103, PM_LABEL, "Delay"},       {105, PM_LABEL, "Palette"},
      {855, PM_ENTRYFIELD, ""},        {109, PM_LABEL, "Size"},          {862, PM_SPINBUTTON, ""},
      {863, PM_CHECKBOX, "Cycl~e"},    {857, PM_ENTRYFIELD, ""},         {113, PM_ENTRYFIELD, ""},
      {557, PM_LABEL, "times"},        {114, PM_ENTRYFIELD, ""},         {65535, PM_LABEL, "Transparent"},
      {108, PM_ENTRYFIELD, ""},        {112, PM_CHECKBOX, "Attempt re~map"}, {110, PM_ENTRYFIELD, ""},
      {858, PM_CHECKBOX, "~Skip similar locals"}, {104, PM_ENTRYFIELD, ""}, {101, PM_MLE, ""},
      {2, PM_PUSHBUTTON, "~Cancel"},   {1, PM_PUSHBUTTON, "C~reate"},    {859, PM_MLE, ""},
      {65535, PM_LABEL, "Max Colors"}, {106, PM_ENTRYFIELD, ""},
  };
  ExpectTemplate(*dlg, controls);
  ExpectInside(*dlg, DID_ANIMATION_GROUP,
               {DID_NUMFRAMES_LABEL, DID_NUMFRAMES, DID_CYCLE, DID_NUMCYCLES, DID_TIMES_LABEL, DID_SIZE_LABEL,
                DID_SIZEW, DID_SIZEH});
  ExpectInside(*dlg, DID_COLORMAPS_GROUP,
               {DID_PALETTE_LABEL, DID_PALETTENAME, DID_REMAP, DID_TRANSIDX, DID_SKIPSIMILARLOCALS, DID_MAXCOLORS});
  ExpectInside(*dlg, DID_CELL_GROUP, {DID_DELAY_LABEL, DID_DELAY});
  // From the top: the file name, the two groups side by side, Cell under
  // Colormaps, the two comments, the buttons.
  ExpectAbove(*dlg, DID_GIFFILENAME, DID_ANIMATION_GROUP);
  ExpectAbove(*dlg, DID_GIFFILENAME, DID_COLORMAPS_GROUP);
  ExpectLeftOf(*dlg, DID_ANIMATION_GROUP, DID_COLORMAPS_GROUP);
  ExpectAbove(*dlg, DID_COLORMAPS_GROUP, DID_CELL_GROUP);
  ExpectAbove(*dlg, DID_CELL_GROUP, DID_GIFCOMMENT);
  ExpectAbove(*dlg, DID_ANIMATION_GROUP, DID_GIFCOMMENT);
  ExpectAbove(*dlg, DID_GIFCOMMENT, DID_CELLCOMMENT);
  ExpectAbove(*dlg, DID_CELLCOMMENT, DID_OK);
  ExpectLeftOf(*dlg, DID_NUMCYCLES, DID_TIMES_LABEL);
  ExpectLeftOf(*dlg, DID_SIZEW, DID_SIZEH);
  ExpectFitsCharacterScreen(*dlg);
}

TEST_F(StillFields, FreshPluginShowsItsInitialEntries) {
  PmDialogView view = Start();
  // The number fields with a known highest value accept at least one character more than it needs:
  // 655350 has six digits and the delay field takes seven. Typing can thus still produce an entry
  // out of range, which the number rule has to catch.
  struct Shown {
    USHORT id;
    const char* text;
    int textLimit;
  } shown[] = {
      {DID_GIFFILENAME, "", 254}, {DID_NUMFRAMES, "3", 3}, {DID_CELLCOMMENT, "", 254}, {DID_GIFCOMMENT, "", 254},
      {DID_PALETTENAME, "", 64},  {DID_DELAY, "1000", 7},  {DID_NUMCYCLES, "-1", 7},   {DID_SIZEW, "", 7},
      {DID_SIZEH, "", 7},         {DID_MAXCOLORS, "", 4},  {DID_TRANSIDX, "", 4},
  };
  for (const Shown& s : shown) {
    EXPECT_EQ(Control(view, s.id).text, s.text) << s.id;
    EXPECT_EQ(Control(view, s.id).textLimit, s.textLimit) << s.id;
  }
  // The spin button holds a value besides its text, so both are checked; the limits 2 and 99 are
  // what later clamps typed numbers.
  EXPECT_EQ(Control(view, DID_NUMFRAMES).spinValue, 3);
  EXPECT_EQ(Control(view, DID_NUMFRAMES).spinLow, 2);
  EXPECT_EQ(Control(view, DID_NUMFRAMES).spinHigh, 99);
  EXPECT_EQ(Control(view, DID_CYCLE).checked, 1);
  EXPECT_EQ(Control(view, DID_SKIPSIMILARLOCALS).checked, 1);
  EXPECT_EQ(Control(view, DID_REMAP).checked, 0);
}

// Every number field of dialog 100 with the text it holds when OK is pressed.
TEST_F(StillFields, NumberRuleOfEveryField) {
  using F = NumberEntry StillSettings::*;
  // Invalid is kept apart from every number, because 0 and -1 are real results: an empty size
  // reads as 0, an empty transparent index as -1.
  const NumberEntry bad = std::nullopt;  // an invalid entry
  // The member pointer picks the setting to compare, so one loop serves all the fields. Texts are
  // preset, not typed, or the limit of seven would cut 4294967297 short. That number is 2^32 + 1,
  // which would pass as a width of 1 if it wrapped to 32 bits.
  struct Case {
    USHORT id;
    F field;
    const char* text;
    NumberEntry value;
  } cases[] = {
      {DID_DELAY, &StillSettings::delay, "1500", 1500},
      {DID_DELAY, &StillSettings::delay, "655350", 655350},
      {DID_DELAY, &StillSettings::delay, "0", 0},
      {DID_DELAY, &StillSettings::delay, "655351", bad},
      {DID_DELAY, &StillSettings::delay, "-1", bad},
      {DID_DELAY, &StillSettings::delay, "abc", bad},
      {DID_DELAY, &StillSettings::delay, "", bad},
      {DID_DELAY, &StillSettings::delay, " ", bad},
      {DID_DELAY, &StillSettings::delay, "12abc", 12},
      {DID_DELAY, &StillSettings::delay, " 7", 7},
      {DID_DELAY, &StillSettings::delay, "\t+5", 5},
      {DID_DELAY, &StillSettings::delay, "- 5", bad},
      {DID_DELAY, &StillSettings::delay, "4295967296", bad},  // 2^32 + 1000000: no wrap-around
      {DID_NUMCYCLES, &StillSettings::numCycles, "-1", -1},
      {DID_NUMCYCLES, &StillSettings::numCycles, "1", 1},
      {DID_NUMCYCLES, &StillSettings::numCycles, "65535", 65535},
      {DID_NUMCYCLES, &StillSettings::numCycles, "0", bad},
      {DID_NUMCYCLES, &StillSettings::numCycles, "65536", bad},
      {DID_NUMCYCLES, &StillSettings::numCycles, "-2", bad},
      {DID_NUMCYCLES, &StillSettings::numCycles, "", bad},
      {DID_SIZEW, &StillSettings::sizeW, "", 0},
      {DID_SIZEW, &StillSettings::sizeW, "0", bad},
      {DID_SIZEW, &StillSettings::sizeW, " ", bad},
      {DID_SIZEW, &StillSettings::sizeW, "1", 1},
      {DID_SIZEW, &StillSettings::sizeW, "640px", 640},
      {DID_SIZEW, &StillSettings::sizeW, "4294967297", bad},
      {DID_SIZEH, &StillSettings::sizeH, "", 0},
      {DID_SIZEH, &StillSettings::sizeH, "0", bad},
      {DID_SIZEH, &StillSettings::sizeH, "480", 480},
      {DID_TRANSIDX, &StillSettings::transIdx, "199", 199},
      {DID_TRANSIDX, &StillSettings::transIdx, "0", 0},
      {DID_TRANSIDX, &StillSettings::transIdx, "200", bad},
      {DID_TRANSIDX, &StillSettings::transIdx, "-1", bad},  // only an empty field is blank
      {DID_TRANSIDX, &StillSettings::transIdx, "", -1},
      {DID_MAXCOLORS, &StillSettings::maxColors, "3", bad},
      {DID_MAXCOLORS, &StillSettings::maxColors, "4", 4},
      {DID_MAXCOLORS, &StillSettings::maxColors, "256", 256},
      {DID_MAXCOLORS, &StillSettings::maxColors, "257", bad},
      {DID_MAXCOLORS, &StillSettings::maxColors, "-1", bad},
      {DID_MAXCOLORS, &StillSettings::maxColors, "", -1},
  };
  for (const Case& c : cases) {
    // Back to the initial entries, so that a value remembered from the previous case can't show
    // through. The assignment leaves request.pluginData pointing at the same object.
    data = StillDialogData{};
    ReadSettings().clear();
    // FillThenPreset puts this text in when the dialog starts; the other fields keep their initial
    // entries.
    PresetTexts() = {{c.id, c.text}};
    Run({Enter()});
    // Ends the test when nothing was applied, as the next line reads entry 0.
    ASSERT_EQ(ReadSettings().size(), 1u);
    EXPECT_EQ(ReadSettings()[0].*c.field, c.value) << "field " << c.id << " text \"" << c.text << '"';
  }
  // The spin button takes over its text: clamped to 2..99, or the last value when unreadable.
  const std::pair<const char*, int32_t> frames[] = {{"5", 5}, {"150", 99}, {"1", 2}, {"abc", 3}};
  for (const auto& [text, value] : frames) {
    // Without this reset, "abc" would not give 3: the case before it leaves 2 as the remembered
    // number of frames.
    data = StillDialogData{};
    ReadSettings().clear();
    PresetTexts() = {{DID_NUMFRAMES, text}};
    Run({Enter()});
    ASSERT_EQ(ReadSettings().size(), 1u);
    EXPECT_EQ(ReadSettings()[0].numFrames, value) << "text \"" << text << '"';
  }
}

TEST_F(StillFields, TypingStopsAtTheFieldsLimits) {
  // Longer than the 254 characters the field accepts, so the cut is visible in the result.
  std::string longName(300, 'n');
  PmDialogView view = Run({Type(DID_GIFFILENAME, longName), Type(DID_DELAY, "123456789"),
                           Type(DID_MAXCOLORS, "12345"), Type(DID_NUMFRAMES, "1234"), Enter()});
  EXPECT_EQ(Control(view, DID_GIFFILENAME).text.size(), 254u);
  // The first seven of the nine digits stay. 1234567 is above 655350, so the delay read further
  // down has no value.
  EXPECT_EQ(Control(view, DID_DELAY).text, "1234567");
  EXPECT_EQ(Control(view, DID_MAXCOLORS).text, "1234");
  ASSERT_EQ(ReadSettings().size(), 1u);
  EXPECT_EQ(ReadSettings()[0].gifFileName, std::string(254, 'n'));
  EXPECT_FALSE(ReadSettings()[0].delay.has_value());
  EXPECT_EQ(ReadSettings()[0].numFrames, 99);  // "123" clamped
}

// Presets go past the limits that stop typing, so here the reading side does the cutting. 600
// characters come back as 511 and 100 as 63, which leaves one place for the terminating zero in
// buffers of 512 and 64.
TEST_F(StillFields, LongTextsAreReadThroughTheirBuffers) {
  PresetTexts() = {{DID_GIFFILENAME, std::string(600, 'f')},
                   {DID_GIFCOMMENT, std::string(600, 'g')},
                   {DID_PALETTENAME, std::string(100, 'p')}};
  Run({Enter()});
  ASSERT_EQ(ReadSettings().size(), 1u);
  EXPECT_EQ(ReadSettings()[0].gifFileName, std::string(511, 'f'));
  EXPECT_EQ(ReadSettings()[0].gifComment, std::string(511, 'g'));
  EXPECT_EQ(ReadSettings()[0].paletteName, std::string(63, 'p'));
  // The text is remembered as it was read, already cut, not as it stood in the field.
  EXPECT_EQ(data.gifComment, std::string(511, 'g'));
}

TEST_F(StillFields, PaletteIsLoadedByNameAndAMissingOneIsNotRemembered) {
  std::vector<uint8_t> bytes(800);
  // Multiplying by 7 modulo 256 gives no repeat within 256 bytes (36 gives 252, 37 gives 3), so a
  // palette read from a slightly wrong offset doesn't match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  WritePalette("warm", bytes);

  Run({Type(DID_PALETTENAME, "warm"), Enter()});
  ASSERT_EQ(ReadSettings().size(), 1u);
  EXPECT_FALSE(ReadSettings()[0].paletteMissing);
  EXPECT_EQ(ReadSettings()[0].paletteName, "warm");
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), ReadSettings()[0].paletteData.begin()));

  // The name typed here replaces "warm", which the dialog shows from the run before. The list
  // isn't cleared between runs, so this result is entry 1.
  Run({Type(DID_PALETTENAME, "missing"), Enter()});
  ASSERT_EQ(ReadSettings().size(), 2u);
  EXPECT_TRUE(ReadSettings()[1].paletteMissing);
  EXPECT_EQ(ReadSettings()[1].paletteName, "missing");  // handed on as typed
  // A further dialog on the same data shows what was kept: the missing name reached apply but did
  // not replace the last good one.
  EXPECT_EQ(Control(Start(), DID_PALETTENAME).text, "warm");

  // An empty name reads nothing, is fine, and is remembered.
  Run({Type(DID_PALETTENAME, ""), Enter()});
  EXPECT_FALSE(ReadSettings()[2].paletteMissing);
  EXPECT_EQ(Control(Start(), DID_PALETTENAME).text, "");
}

TEST_F(StillFields, EntriesAreRememberedWhenOkIsPressedOnly) {
  // Every entry gets a value other than its initial one. The clicks toggle, so Cycle and Skip go
  // from ticked to clear and Attempt remap from clear to ticked.
  Run({Type(DID_GIFFILENAME, "anim.gif"), Type(DID_CELLCOMMENT, "first\ncell"), Type(DID_GIFCOMMENT, "made here"),
       Type(DID_DELAY, "500"), Type(DID_NUMCYCLES, "4"), Type(DID_SIZEW, "64"), Type(DID_SIZEH, "48"),
       Type(DID_TRANSIDX, "7"), Type(DID_MAXCOLORS, "64"), Type(DID_NUMFRAMES, "12"), Click(DID_CYCLE),
       Click(DID_SKIPSIMILARLOCALS), Click(DID_REMAP), Enter()});
  // An invalid entry keeps the last valid one; texts and boxes are taken as they stand.
  Run({Type(DID_GIFFILENAME, "b.gif"), Type(DID_DELAY, "fast"), Type(DID_NUMCYCLES, "0"), Type(DID_SIZEW, "0"),
       Type(DID_SIZEH, ""), Type(DID_TRANSIDX, "300"), Type(DID_MAXCOLORS, "2"), Type(DID_GIFCOMMENT, ""),
       Click(DID_REMAP), Enter()});
  ASSERT_EQ(ReadSettings().size(), 2u);
  // The settings handed to apply report "fast" as invalid, while the dialog's memory keeps 500, as
  // the last view shows.
  EXPECT_FALSE(ReadSettings()[1].delay.has_value());
  // An empty height is a valid entry and replaces 48. The "0" typed as width is invalid, so the
  // width stays 64.
  EXPECT_EQ(ReadSettings()[1].sizeH, 0);

  // Cancel and closing the window remember nothing.
  Run({Type(DID_GIFFILENAME, "cancelled.gif"), Type(DID_DELAY, "9"), Click(DID_CANCEL)});
  // Had this click been remembered, Cycle would be ticked again in the view below.
  Run({Type(DID_GIFFILENAME, "closed.gif"), Click(DID_CYCLE), {PM_CLOSE, 0, "", 0}});
  EXPECT_EQ(ReadSettings().size(), 2u);

  PmDialogView view = Start();
  // The second run's refused entries show the first run's values: 300 is above 199, so 7 stays; 2
  // colors are below 4, so 64 stays; 0 cycles leave 4.
  struct Shown {
    USHORT id;
    const char* text;
  } shown[] = {
      {DID_GIFFILENAME, "b.gif"}, {DID_CELLCOMMENT, "first\ncell"}, {DID_GIFCOMMENT, ""}, {DID_DELAY, "500"},
      {DID_NUMCYCLES, "4"},       {DID_SIZEW, "64"},                {DID_SIZEH, ""},    {DID_TRANSIDX, "7"},
      {DID_MAXCOLORS, "64"},      {DID_NUMFRAMES, "12"},
  };
  for (const Shown& s : shown) EXPECT_EQ(Control(view, s.id).text, s.text) << s.id;
  EXPECT_EQ(Control(view, DID_CYCLE).checked, 0);
  EXPECT_EQ(Control(view, DID_SKIPSIMILARLOCALS).checked, 0);
  EXPECT_EQ(Control(view, DID_REMAP).checked, 0);  // ticked, then cleared
  // The memory itself is checked too: a blank height is stored as 0 and shown as an empty text.
  EXPECT_EQ(data.gifFileName, "b.gif");
  EXPECT_EQ(data.sizeH, 0);
}

}  // namespace
