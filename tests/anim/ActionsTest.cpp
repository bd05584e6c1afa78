// Both plug-ins, loaded as the host loads them, driven through their dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "anim/StateFile.h"
#include "tests/anim/TempDir.h"
#include "tests/support/ControlIds.h"
#include "tests/support/GifDecode.h"
#include "tests/support/PluginHarness.h"

namespace {

constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// A test runs Add Still once, usually through Start, to create the state file, then Add Motion
// once for each further frame. The run that adds the last frame writes the GIF and removes the
// state file, so a test that wants to look at stored cells asks for more frames than it adds.
class ActionsTest : public InTempDir {
 protected:
  void SetUp() override {
    // The base set-up comes first: the tests use relative file names and rely on the directory it
    // prepares.
    InTempDir::SetUp();
    // Registered afresh for each test, so no test sees another's remembered entries.
    delete still_;
    // The pointers are static and outlive each test object, so this frees the plug-in left by the
    // previous test. Before the first test they are null and delete does nothing.
    delete motion_;
    still_ = new TestPlugin(LoadTestPlugin("agstill.so"));
    motion_ = new TestPlugin(LoadTestPlugin("agmotion.so"));
    ASSERT_EQ(still_->registered, 0);
    ASSERT_EQ(motion_->registered, 0);
    // The progress list is shared between tests; without this, front() and back() could report
    // values from an earlier one.
    ProgressSeen().clear();
  }
  RunResult Still(const TestImage& image, std::vector<PmScriptAction> actions) {
    return RunPlugin(*still_, image, actions);
  }
  RunResult Motion(const TestImage& image, std::vector<PmScriptAction> actions) {
    return RunPlugin(*motion_, image, actions);
  }
  // A new animation of `frames` frames from `first`, named out.gif.
  void Start(const TestImage& first, int frames, std::vector<PmScriptAction> more = {}) {
    // Entries in `more` are typed after these defaults, so for a field named twice the later text
    // wins: a test passing "sub/out.gif" replaces "out.gif". The blanks matter when Start runs
    // several times in one test, as they clear what the dialog may have remembered.
    std::vector<PmScriptAction> actions = {Type(kFileName, "out.gif"), Type(kFrames, std::to_string(frames)),
                                           Type(kStillMaxColors, ""), Type(kPalette, ""), Type(kTransIdx, ""),
                                           Type(kSizeW, "")};
    actions.insert(actions.end(), more.begin(), more.end());
    actions.push_back(PressOk());
    RunResult r = Still(first, actions);
    // The messages[0] after the assertion is evaluated only when the assertion fails, that is,
    // when there is at least one message. The same pattern is used throughout. A failure here
    // returns from Start alone; the calling test carries on.
    ASSERT_TRUE(r.messages.empty()) << r.messages[0];
    ASSERT_TRUE(std::filesystem::exists(kStateFileName));
  }
  static StateContents ReadState() {
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns one. After a failure the caller gets whatever was read so
    // far.
    StateContents s;
    EXPECT_EQ(ReadStateContents(s), StateError::kNone);
    return s;
  }
  static TestPlugin* still_;
  static TestPlugin* motion_;
};

TestPlugin* ActionsTest::still_ = nullptr;
TestPlugin* ActionsTest::motion_ = nullptr;

// Fill takes inclusive corners, so the box is 8 by 8 pixels: at (2,2) it covers 2..9 both ways.
// The size is the same 40 by 30 on each call, which the expected lengths and positions below
// depend on.
TestImage Scene(uint32_t box, int bx, int by) {
  TestImage img(40, 30, kBlue);
  img.Fill(bx, by, bx + 7, by + 7, box);
  return img;
}

}  // namespace

TEST_F(ActionsTest, ThreeFrameAnimationDecodesToTheImagesShown) {
  // The box moves and then changes colour. Frame 2 differs from frame 1 where the box was, 2..9 by
  // 2..9, and where it now is, 12..19 by 5..12. The rectangle around both runs from (2,2) to
  // (19,12), hence 18 by 11.
  TestImage f1 = Scene(kRed, 2, 2);
  TestImage f2 = Scene(kRed, 12, 5);
  TestImage f3 = Scene(kGreen, 25, 15);
  Start(f1, 3, {Type(kStillDelay, "100")});
  EXPECT_EQ(ProgressSeen().back(), -1);
  EXPECT_EQ(ProgressSeen().front(), 0);
  size_t length = std::filesystem::file_size(kStateFileName);
  // 3540 bytes come before the image, then three bytes per pixel for frame 1, then its cell: a
  // 1376-byte record and one index byte per pixel. For 40 by 30 that is 3540 + 3600 + 1376 + 1200
  // = 9716.
  EXPECT_EQ(length, 3540u + 4 * 40 * 30 + 1376);

  RunResult r = Motion(f2, {Type(kComment, "second"), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  StateContents s = ReadState();
  EXPECT_EQ(s.header.framesStored, 2);
  ASSERT_EQ(s.cells.size(), 2u);
  const CellRecord& c = s.cells[1].record;
  // Auto-Crop keeps what differs from frame 1: both places of the box.
  EXPECT_EQ(c.x, 2);
  EXPECT_EQ(c.y, 2);
  EXPECT_EQ(c.w, 18);
  EXPECT_EQ(c.h, 11);
  EXPECT_EQ(c.hasRgb, 0);  // the same two colours as frame 1
  EXPECT_EQ(c.disposal, 1);
  // A further cell only appends: its record and one byte for each of the 198 pixels in the cropped
  // rectangle. The frame 1 image is not stored again.
  EXPECT_EQ(std::filesystem::file_size(kStateFileName), length + 1376 + 18 * 11);

  // The third of three frames completes the animation, so this run writes out.gif and deletes the
  // state file.
  r = Motion(f3, {PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  EXPECT_FALSE(std::filesystem::exists(kStateFileName));

  DecodedGif gif = DecodeGifFile("out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.width, 40);
  EXPECT_EQ(gif.loopCount, 0);  // repeats for ever
  // GIF delays count hundredths of a second, so the 100 milliseconds typed in Add Still become 10.
  // Frame 2 had no delay typed, and the dialog's own starting value gives 100, one second.
  EXPECT_EQ(gif.frames[0].delay, 10);
  EXPECT_EQ(gif.frames[1].delay, 100);
  // Frame 2 uses only blue and red, which the global table already has. Frame 3 brings in green
  // and therefore needs a table of its own.
  EXPECT_EQ(gif.frames[1].localColors, 0);
  EXPECT_NE(gif.frames[2].localColors, 0);
  ASSERT_EQ(gif.frames[1].comments.size(), 1u);
  EXPECT_EQ(gif.frames[1].comments[0], "second");
  // Composed frames are compared, not raw cells, since frames 2 and 3 may hold just a part of the
  // screen and look right only when drawn over what came before.
  const TestImage* shown[] = {&f1, &f2, &f3};
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(gif.composed[static_cast<size_t>(k)][static_cast<size_t>(y * 40 + x)], shown[k]->At(x, y))
            << "frame " << k << " at " << x << "," << y;
}

TEST_F(ActionsTest, AddStillRefusesWithTheFirstFailingCheckAndWritesNothing) {
  std::filesystem::create_directory("PALETTE");
  {
    // 800 bytes give a palette of 200 entries, which is where the limit 0..199 in the transparent
    // index message comes from. The dialog is given the name without its folder and extension.
    std::vector<uint8_t> pal(800, 0);
    WriteFile("PALETTE/grey.PAL", pal);
  }
  // Cases with two bad fields pin down the order of the checks: delay 655351 is reported ahead of
  // cycles 0. Likewise a transparent index of "x" gets the missing-palette message, so the palette
  // is looked at before the index is read as a number. 655351 and width 41 lie just one past their
  // limits.
  struct Case {
    std::vector<PmScriptAction> actions;
    const char* message;
  } cases[] = {
      {{Type(kFileName, "nodir/x.gif")}, "GIF File name invalid."},
      {{Type(kFileName, "")}, "GIF File name invalid."},
      {{Type(kStillDelay, "abc")}, "Delay value is invalid;\nEnter 0..655350 milliseconds.\n(saved in 10 ms increments)"},
      {{Type(kStillDelay, "655351"), Type(kLoops, "0")},
       "Delay value is invalid;\nEnter 0..655350 milliseconds.\n(saved in 10 ms increments)"},
      {{Type(kPalette, "nosuch")}, "Palette not found;\nEnter a valid palette name."},
      {{Type(kPalette, "../grey")}, "Palette not found;\nEnter a valid palette name."},
      {{Type(kLoops, "0")}, "Number of Cycles value is invalid;\nEnter a number in 1..65535 or -1\nto loop forever."},
      {{Type(kSizeW, "41")}, "Size values invalid;\nShould be 1..40 and 1..30\nor be left blank."},
      {{Type(kTransIdx, "5")}, "Transparent index specified\nwithout a palette name."},
      {{Type(kTransIdx, "x")}, "Transparent index specified\nwithout a palette name."},
      {{Type(kPalette, "grey"), Type(kTransIdx, "200")}, "Transparent index invalid;\nEnter 0..199 or leave blank."},
      {{Type(kStillMaxColors, "3")}, "Max Colors invalid;\nEnter 4..256 or leave blank."},
  };
  for (const Case& c : cases) {
    // Fields start from acceptable values and the case's own entries are typed last, so what is
    // refused is the case's doing and not something left in the dialog.
    std::vector<PmScriptAction> actions = {Type(kFileName, "out.gif"), Type(kStillDelay, "100"), Type(kLoops, "-1"),
                                           Type(kPalette, ""), Type(kTransIdx, ""), Type(kStillMaxColors, ""),
                                           Type(kSizeW, "")};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back(PressOk());
    RunResult r = Still(Scene(kRed, 0, 0), actions);
    // Exactly one message means that checking stops at the first failure.
    ASSERT_EQ(r.messages.size(), 1u) << c.message;
    EXPECT_EQ(r.messages[0], c.message);
    EXPECT_FALSE(std::filesystem::exists(kStateFileName)) << c.message;
    EXPECT_FALSE(std::filesystem::exists("out.gif")) << c.message;
  }
}

// Add Still only checks that the name can be used; the GIF is written when the last frame is
// added. The three bytes here are not a GIF, so any rewrite would show.
TEST_F(ActionsTest, AnExistingGifNameIsAcceptedAndLeftUntouched) {
  WriteFile("keep.gif", {1, 2, 3});
  RunResult r = Still(Scene(kRed, 0, 0), {Type(kFileName, "keep.gif"), PressOk()});
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(ReadFile("keep.gif"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(std::filesystem::exists(kStateFileName));
}

TEST_F(ActionsTest, AddMotionRefusesToOpenWithoutAnAnimationInProgress) {
  RunResult r = Motion(Scene(kRed, 0, 0), {PressOk()});
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "You have not defined the GIF image;\nUse \"KV+T AGIF-1 Add Still...\" first.");
  EXPECT_EQ(r.result, MBID_OK);
  // No dialog was recorded, so the refusal comes before the dialog opens and the scripted OK is
  // not used.
  EXPECT_TRUE(PmScriptedDialogs().empty());

  Start(Scene(kRed, 0, 0), 5);
  const std::vector<uint8_t> good = ReadFile(kStateFileName);
  // The same file with frame 1's cell stored twice: every frame of a two-frame
  // animation is there.
  std::vector<uint8_t> twoCells = good;
  const AnimHeader first = DecodeAnimHeader(good.data());
  // The cell begins after the 3540 leading bytes and the three-byte pixels of frame 1: 3540 + 40 *
  // 30 * 3 = 7140. Copying from there to the end adds 2576 bytes, one record with its 1200
  // indices.
  twoCells.insert(twoCells.end(), good.begin() + 3540 + first.width * first.height * 3, good.end());
  // Copies a state file and replaces only its header, so the header's claims can be made to
  // disagree with the cells that follow. Without `from` it starts from the good file, which holds
  // one cell.
  auto withHeader = [&](int numFrames, int framesStored, int revision, const std::vector<uint8_t>* from = nullptr) {
    std::vector<uint8_t> b = from ? *from : good;
    AnimHeader h = DecodeAnimHeader(b.data());
    h.numFrames = numFrames;
    h.framesStored = framesStored;
    h.revision = revision;
    auto bytes = EncodeAnimHeader(h);
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
  };
  const char* damaged = "The animation file KVTAGIF1.DAT is damaged;\nStart again with \"KV+T AGIF-1 Add Still...\".";
  // The table also fixes which complaint comes first. With revision 1 and a full count, the
  // "already added" message wins over the revision message; with revision 2, a full count is
  // believed only if the cells are really there. The 3000-byte file ends before the image would
  // start, and the last case is refused for its frame count of 200 although its one cell is
  // present.
  struct Case {
    std::vector<uint8_t> file;
    std::string message;
  } cases[] = {
      {withHeader(2, 2, 2, &twoCells), "You have already added both frames."},
      {withHeader(2, 2, 2), damaged},  // complete, but the second cell is not there
      {std::vector<uint8_t>(good.size(), 0), damaged},  // zero-filled: no counts to believe
      {withHeader(5, 5, 1), "You have already added all 5 frames."},
      {withHeader(5, 1, 1), "You are using two different revisions;\nof the KV+T GIF Writer plugins..."},
      {std::vector<uint8_t>(good.begin(), good.begin() + 3000), damaged},
      {withHeader(5, 3, 2), damaged},  // claims cells that are not there
      {withHeader(200, 1, 2), damaged},
  };
  for (const Case& c : cases) {
    WriteFile(kStateFileName, c.file);
    r = Motion(Scene(kRed, 0, 0), {PressOk()});
    ASSERT_EQ(r.messages.size(), 1u) << c.message;
    EXPECT_EQ(r.messages[0], c.message);
    EXPECT_TRUE(PmScriptedDialogs().empty()) << c.message;
    // Even a damaged file is left exactly as it was found.
    EXPECT_EQ(ReadFile(kStateFileName), c.file) << c.message;
  }
}

// Remembered entries across the two plug-ins: the first Add Motion of an
// animation starts from the colour limit Add Still stored (blank included);
// the next one from what the user entered in the one before.
TEST_F(ActionsTest, TheFirstAddMotionStartsFromAddStillsColourLimit) {
  // Opens Add Motion, types nothing and cancels, so the field's final text is also the text it
  // started with. The size check has to precede the [0] below it, as a refused run records no
  // dialog.
  auto shownMaxColors = [&](const TestImage& image) {
    const RunResult r = Motion(image, {PressCancel()});
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    if (PmScriptedDialogs().size() != 1u) return std::string("(no dialog)");
    for (const PmControlView& c : PmScriptedDialogs()[0].finalView.controls)
      if (c.id == kMotionMaxColors) return c.text;
    return std::string("(no field)");
  };
  struct Case {
    const char* still;         // Max Colors typed in Add Still
    const char* firstShows;    // what the first Add Motion's field starts with
    const char* typedInFirst;  // what the user leaves in it
    const char* secondShows;
  } cases[] = {
      {"64", "64", "32", "32"},
      {"", "", "32", "32"},  // a blank limit is handed over too, over the 32 remembered before
      {"200", "200", "", ""},
      {"16", "16", "16", "16"},
  };
  // The order of the cases matters, because entries are remembered from one to the next: the blank
  // case proves something only because 32 was entered just before it. Each Start also replaces the
  // unfinished animation of the previous case.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Add Still's Max Colors \"") + c.still + "\"");
    Start(Scene(kRed, 0, 0), 3, {Type(kStillMaxColors, c.still)});
    EXPECT_EQ(shownMaxColors(Scene(kGreen, 10, 10)), c.firstShows);
    const RunResult first = Motion(Scene(kGreen, 10, 10), {Type(kMotionMaxColors, c.typedInFirst), PressOk()});
    ASSERT_TRUE(first.messages.empty()) << first.messages[0];
    // Two of three frames are stored at this point. With a two-frame animation the state file
    // would be gone and the next dialog would refuse to open.
    ASSERT_EQ(ReadState().header.framesStored, 2);
    EXPECT_EQ(shownMaxColors(Scene(kWhite, 20, 5)), c.secondShows);
  }
}

TEST_F(ActionsTest, AddMotionChecksItsFieldsAndRunsAgainAfterARefusal) {
  Start(Scene(kRed, 0, 0), 3);
  const std::vector<uint8_t> before = ReadFile(kStateFileName);
  const char* delayMessage = "Delay value is invalid;\nEnter 0..655350 milliseconds.\n(saved in 10 ms increments)";
  const char* positionMessage =
      "Subimage position value(s) are invalid;\nEnter valid numbers or 0.\n(Values will be cropped at image edges)";
  // The second case has a bad delay and a bad position and expects the delay message, so the delay
  // is checked first. The third then needs a valid delay although it types none, which holds only
  // if the refused "x" was not remembered.
  struct Case {
    std::vector<PmScriptAction> actions;
    const char* message;
  } cases[] = {
      {{Type(kMotionDelay, "")}, delayMessage},
      {{Type(kMotionDelay, "x"), Type(kX, "abc")}, delayMessage},
      {{Type(kX, "abc")}, positionMessage},
      {{Type(kY, "")}, positionMessage},
      {{Type(kMotionMaxColors, "3")}, "Max Colors invalid;\nEnter 4..256 or leave blank."},
  };
  for (const Case& c : cases) {
    std::vector<PmScriptAction> actions = c.actions;
    actions.push_back(PressOk());
    RunResult r = Motion(Scene(kRed, 10, 10), actions);
    ASSERT_EQ(r.messages.size(), 1u) << c.message;
    EXPECT_EQ(r.messages[0], c.message);
    EXPECT_EQ(ReadFile(kStateFileName), before) << c.message;
  }
  // The dialog stays open after a refusal; the second OK takes the fields as they are then.
  RunResult r = Motion(Scene(kRed, 10, 10), {Type(kMotionDelay, "x"), PressOk(), Type(kMotionDelay, "50"), PressOk()});
  ASSERT_EQ(r.messages.size(), 1u);
  // One message and one recorded dialog show that both OKs were pressed in the same dialog, not in
  // two runs.
  ASSERT_EQ(PmScriptedDialogs().size(), 1u);
  StateContents s = ReadState();
  ASSERT_EQ(s.cells.size(), 2u);
  // The record keeps the milliseconds as typed; the division into hundredths shows up in the GIF.
  EXPECT_EQ(s.cells[1].record.delay, 50);
}

TEST_F(ActionsTest, AutoCropTrimsToWhatDiffersAndRefusesAnUnchangedFrame) {
  TestImage first(100, 80, kBlue);
  first.Fill(0, 0, 99, 9, kWhite);
  Start(first, 3);
  const std::vector<uint8_t> before = ReadFile(kStateFileName);

  // The same image again leaves no differing pixel, so cropping removes the whole cell.
  RunResult r = Motion(first, {PressOk()});
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Subimage is fully cropped;\nIt was not added.");
  // This refusal returns 0, whereas the refusal to open without an animation returns MBID_OK.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(ReadFile(kStateFileName), before);

  TestImage changed = first;
  // The corners are inclusive: columns 10..29 and rows 20..49 make a changed area of 20 by 30,
  // exactly what the stored cell must cover.
  changed.Fill(10, 20, 29, 49, kWhite);
  r = Motion(changed, {PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  StateContents s = ReadState();
  const CellRecord& c = s.cells[1].record;
  EXPECT_EQ((std::vector<int>{c.x, c.y, c.w, c.h}), (std::vector<int>{10, 20, 20, 30}));
}

TEST_F(ActionsTest, ExpandAndStorePastesOntoFrameOne) {
  TestImage first(100, 80, kBlue);
  // Four frames, so that the state file still exists after two additions and its cells can be
  // read.
  Start(first, 4);
  TestImage small(10, 10, kRed);
  // The trimmed cell first: a whole-screen cell before it would leave the whole
  // screen for it to repaint.
  RunResult r = Motion(small, {Check(kExpand, 1), Check(kAutoCrop, 1), Type(kX, "5"), Type(kY, "5"), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  // With cropping off, the small image is pasted into a full copy of frame 1 and stored as a whole
  // 100 by 80 cell.
  r = Motion(small, {Check(kExpand, 1), Check(kAutoCrop, 0), Type(kX, "5"), Type(kY, "5"), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  StateContents s = ReadState();
  ASSERT_EQ(s.cells.size(), 3u);
  const CellRecord& whole = s.cells[2].record;
  EXPECT_EQ((std::vector<int>{whole.x, whole.y, whole.w, whole.h}), (std::vector<int>{0, 0, 100, 80}));
  const StoredCell& cell = s.cells[2];
  // Frame 1 around the pasted image: its corner pixel shows frame 1's colour.
  auto colour = [&](uint8_t v) { return TableKey(cell.record.colorTable, v); };
  EXPECT_EQ(colour(cell.pixels[0]), kBlue);
  // Pixels are stored row by row, so (5,5) is at 5 * 100 + 5 = 505, the top left corner of the
  // pasted red square.
  EXPECT_EQ(colour(cell.pixels[5 * 100 + 5]), kRed);
  const CellRecord& trimmed = s.cells[1].record;
  EXPECT_EQ((std::vector<int>{trimmed.x, trimmed.y, trimmed.w, trimmed.h}), (std::vector<int>{5, 5, 10, 10}));
}

TEST_F(ActionsTest, CellsOffTheScreenAreCutInTheGifAndRefusedWhenNothingShows) {
  Start(TestImage(40, 30, kBlue), 3);
  // At x = 100 the image lies wholly to the right of a 40-pixel screen, so nothing would show.
  RunResult r = Motion(TestImage(20, 20, kRed), {Type(kX, "100"), Type(kY, "0"), PressOk()});
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Subimage is fully cropped;\nIt was not added.");

  // A 20 by 20 image at (-5,-8) loses 5 columns and 8 rows, leaving 15 by 12 at (0,0) in the GIF.
  // The next one, at (30,25), keeps the 10 columns and 5 rows that fit.
  r = Motion(TestImage(20, 20, kRed), {Type(kX, "-5"), Type(kY, "-8"), Click(kRestoreBackground), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  StateContents s = ReadState();
  EXPECT_EQ(s.cells[1].record.x, -5);  // kept as placed
  EXPECT_EQ(s.cells[1].record.disposal, 2);
  r = Motion(TestImage(20, 20, kGreen), {Type(kX, "30"), Type(kY, "25"), Click(kRestorePrevious), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];

  DecodedGif gif = DecodeGifFile("out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ((std::vector<int>{gif.frames[1].left, gif.frames[1].top, gif.frames[1].width, gif.frames[1].height}),
            (std::vector<int>{0, 0, 15, 12}));
  EXPECT_EQ(gif.frames[1].disposal, 2);
  EXPECT_EQ((std::vector<int>{gif.frames[2].left, gif.frames[2].top, gif.frames[2].width, gif.frames[2].height}),
            (std::vector<int>{30, 25, 10, 5}));
  EXPECT_EQ(gif.frames[2].disposal, 3);
  EXPECT_EQ(gif.composed[1][0], kRed);
  // The last pixel of the screen, (39,29), where the second cell was cut.
  EXPECT_EQ(gif.composed[2][29 * 40 + 39], kGreen);
}

TEST_F(ActionsTest, AFailedGifWriteLosesNothingAndCanBeRetried) {
  std::filesystem::create_directory("sub");
  Start(Scene(kRed, 0, 0), 2, {Type(kFileName, "sub/out.gif")});
  const std::vector<uint8_t> before = ReadFile(kStateFileName);
  // The folder had to exist while Add Still checked the name. This call removes only an empty
  // folder and throws otherwise, so it also shows that Add Still put nothing in it.
  std::filesystem::remove("sub");

  RunResult r = Motion(Scene(kRed, 10, 10), {PressOk()});
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Could not open file for writing");
  EXPECT_EQ(ReadFile(kStateFileName), before);

  std::filesystem::create_directory("sub");
  // The same frame can be added again because the failed run did not store it; had it been
  // counted, the animation would already be complete and the dialog would not open.
  r = Motion(Scene(kRed, 10, 10), {PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  EXPECT_FALSE(std::filesystem::exists(kStateFileName));
  EXPECT_TRUE(DecodeGifFile("sub/out.gif").ok);
}

TEST_F(ActionsTest, AFullDiskIsReportedAndTheAnimationKept) {
  // This Linux device opens normally but fails each write as if the disk were full. That reaches
  // the error path for writing, not the one for opening tested above.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Start(Scene(kRed, 0, 0), 2, {Type(kFileName, "/dev/full")});
  const std::vector<uint8_t> before = ReadFile(kStateFileName);
  RunResult r = Motion(Scene(kRed, 10, 10), {PressOk()});
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "File i/o error");
  EXPECT_EQ(ReadFile(kStateFileName), before);
}

TEST_F(ActionsTest, AFailedWriteLeavesAnEarlierGifOfThatNameAlone) {
  Start(Scene(kRed, 0, 0), 2);
  WriteFile("out.gif", {9, 9, 9});
  // A writer failure part-way: the folder turns read-only for the temporary file.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Without write permission on the folder no new file can be created in it, yet the existing
  // out.gif could still be opened and overwritten. So the old bytes survive only if the writer
  // works through a temporary file.
  chmod(".", 0500);
  RunResult r = Motion(Scene(kRed, 10, 10), {PressOk()});
  // Restored before the assertions: a failing ASSERT returns at once and would leave a read-only
  // folder that cannot be cleaned up.
  chmod(".", 0700);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(ReadFile("out.gif"), (std::vector<uint8_t>{9, 9, 9}));
}

// Frames large enough for the assembly to code them on worker threads: the GIF
// is byte for byte the one made on a single thread, and decodes to the images
// shown. The frames mix the many-colour and the few-colour coders.
TEST_F(ActionsTest, ALargeAnimationIsTheSameWhateverTheNumberOfThreads) {
  constexpr int kW = 1024, kH = 720, kFrames = 4;
  std::vector<TestImage> frames;
  // A fixed seed gives the same frames on every run, so a failure can be reproduced.
  uint32_t seed = 12345;
  for (int k = 0; k < kFrames; ++k) {
    TestImage img(kW, kH);
    const uint32_t levels = k % 2 == 0 ? 200 : 4;  // colours in the frame
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        const uint32_t v = (seed >> 16) % levels;
        // 37 is odd, so different v below 256 give different red values; v = 10 gives red 114 and
        // green 110. A frame thus has at most 200 colours, within the limit of 256, and can be
        // reproduced exactly. Blue is 0, 40, 80 or 120 by frame, so each pixel changes from one
        // frame to the next.
        img.Set(x, y, (v * 37u % 256u) << 16 | (v * 11u % 256u) << 8 | static_cast<uint32_t>(k * 40));
      }
    frames.push_back(img);
  }
  auto build = [&](const char* threads) {
    // The variable must be set before the first plug-in run and stay set until the last frame is
    // added, since that run assembles the GIF.
    setenv("AGIF_THREADS", threads, 1);
    Start(frames[0], kFrames, {Type(kStillMaxColors, "256")});
    for (int k = 1; k < kFrames; ++k) {
      RunResult r = Motion(frames[static_cast<size_t>(k)], {Type(kMotionMaxColors, "256"), PressOk()});
      EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    }
    unsetenv("AGIF_THREADS");
    // The missing state file shows that this build finished. Otherwise the second build could
    // return the out.gif left by the first and the comparison would pass for nothing.
    EXPECT_FALSE(std::filesystem::exists(kStateFileName));
    return ReadFile("out.gif");
  };
  const std::vector<uint8_t> single = build("1");
  const std::vector<uint8_t> several = build("8");
  // Two empty results would also compare equal.
  ASSERT_FALSE(several.empty());
  EXPECT_EQ(several, single);

  DecodedGif gif = DecodeGif(several);
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), static_cast<size_t>(kFrames));
  for (int k = 0; k < kFrames; ++k)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(gif.composed[static_cast<size_t>(k)][static_cast<size_t>(y * kW + x)],
                  frames[static_cast<size_t>(k)].At(x, y))
            << "frame " << k << " at " << x << "," << y;
}
