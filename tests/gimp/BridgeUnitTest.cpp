// The bridge's own pieces that need no running GIMP: a layer's pixels as the
// host image, the procedures' parameters as fields, and what is remembered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gimp/CallReport.h"
#include "gimp/GifName.h"
#include "gimp/Procedures.h"
#include "gimp/RememberedEntries.h"
#include "host/call/DialogControls.h"
#include "host/call/HostPixels.h"

namespace {

// Blue and red are equal here, so the transparent colour reads the same in the input's byte order
// and the host's; the other expected bytes are what prove the swap.
const uint8_t kMagenta[3] = {255, 0, 255};

// One row of two pixels, or two rows of one, in every layout: the host image
// is blue, green, red, bottom row first; alpha below 128 is the transparent colour.
TEST(HostPixels, EveryLayoutAsTheImageFilesAre) {
  // Two entries in red, green, blue order: index 1 is 40, 50, 60 and comes out as 60, 50, 40. The
  // count passed below is 2, so index 2 lies past the map and must give black instead of a read
  // beyond the array.
  const uint8_t colormap[] = {10, 20, 30, 40, 50, 60};
  struct Case {
    const char* name;
    PixelLayout layout;
    int32_t width, height;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> expected;
  };
  // The threshold is tried on both sides: alpha 127 turns the pixel magenta, 128 keeps its colour.
  // The image one pixel wide also pins that rows are packed, since two rows of 3 bytes give 6
  // bytes with no padding, the lower row 4, 5, 6 coming first as 6, 5, 4.
  const Case cases[] = {
      {"rgb", PIXELS_RGB, 2, 1, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {"rgb rows", PIXELS_RGB, 1, 2, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
      {"rgba at the threshold", PIXELS_RGBA, 2, 1, {1, 2, 3, 127, 4, 5, 6, 128}, {255, 0, 255, 6, 5, 4}},
      {"gray", PIXELS_GRAY, 2, 1, {0, 200}, {0, 0, 0, 200, 200, 200}},
      {"gray alpha", PIXELS_GRAYA, 2, 1, {7, 0, 9, 255}, {255, 0, 255, 9, 9, 9}},
      {"indexed, an index past the map", PIXELS_INDEXED, 2, 1, {1, 2}, {60, 50, 40, 0, 0, 0}},
      {"indexed alpha", PIXELS_INDEXEDA, 2, 1, {0, 255, 1, 10}, {30, 20, 10, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostPicture picture;
    std::string error;
    ASSERT_TRUE(ToHostPicture(c.rows.data(), c.width, c.height, c.layout, colormap, 2, kMagenta, picture, error));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.pixels, c.expected);
  }
}

// A GIF stores each side in 16 bits, so 65535 is the largest and 70000 must be refused, as must an
// empty side. The message has to name the size, because the caller has nothing else to show.
TEST(HostPixels, SidesAGifCannotHoldAreRefused) {
  // The buffer really holds 70000 pixels of three bytes, so a conversion that wrongly goes ahead
  // fails the test instead of reading past the end.
  std::vector<uint8_t> row(70000 * 3);
  HostPicture picture;
  std::string error;
  EXPECT_FALSE(ToHostPicture(row.data(), 70000, 1, PIXELS_RGB, nullptr, 0, kMagenta, picture, error));
  EXPECT_NE(error.find("70000 x 1"), std::string::npos) << error;
  EXPECT_FALSE(ToHostPicture(row.data(), 0, 1, PIXELS_RGB, nullptr, 0, kMagenta, picture, error));
}

// The parameter borrows the pointer and owns nothing: the text must outlive it, and it must not be
// released as a GIMP-allocated parameter would be. The cast is there because the field's type is
// not const.
GimpParam Text(const char* s) {
  GimpParam p{};
  p.type = GIMP_PDB_STRING;
  p.data.d_string = const_cast<gchar*>(s);
  return p;
}

GimpParam Number(gint32 v) {
  GimpParam p{};
  p.type = GIMP_PDB_INT32;
  p.data.d_int32 = v;
  return p;
}

// A call as the procedure receives it: the run mode and two numbers in front, then the eight
// fields, 11 in all. The order is what the parser goes by. Arguments left out of this helper are
// fixed: y and the text after the delay are empty, and expand is -1.
std::vector<GimpParam> MotionParams(const char* x, gint32 autoCrop, gint32 dispose, const char* comment) {
  std::vector<GimpParam> params = {Number(GIMP_RUN_NONINTERACTIVE), Number(1), Number(2)};
  for (GimpParam p : {Text(x), Text(""), Number(autoCrop), Number(-1), Text("120"), Text(""), Number(dispose),
                      Text(comment)})
    params.push_back(p);
  return params;
}

TEST(Procedures, ParametersAreTheDialogsFields) {
  // Each field is an optional, so "not given" stays apart from a given value: auto-crop 0 must
  // come back as an explicit false, while expand at -1 must come back with no value.
  FieldOptions fields;
  std::string error;
  std::vector<GimpParam> params = MotionParams("-30", 0, 2, "hello");
  ASSERT_TRUE(FieldsFromParams(kMotionProcedure, int(params.size()), params.data(), fields, error)) << error;
  EXPECT_EQ(fields.x, std::optional<std::string>("-30"));
  EXPECT_FALSE(fields.y) << "an empty text leaves the field";
  EXPECT_EQ(fields.autoCrop, std::optional<bool>(false));
  EXPECT_FALSE(fields.expand) << "-1 leaves the box";
  EXPECT_EQ(fields.delay, std::optional<std::string>("120"));
  EXPECT_EQ(fields.dispose, std::optional<std::string>("background"));
  EXPECT_EQ(fields.comment, std::optional<std::string>("hello"));
  // Ties the helper above to the declared list: 11 parameters less the 3 in front leave 8 fields.
  // A field added to the procedure without changing the helper fails here.
  EXPECT_EQ(FieldParams(kMotionProcedure).size(), params.size() - kFirstFieldParam);
  EXPECT_EQ(FieldParams(kStillProcedure).size(), 14u);
}

TEST(Procedures, WrongParametersAreCallingErrors) {
  struct Case {
    std::vector<GimpParam> params;
    const char* error;
  };
  std::vector<GimpParam> wrongType = MotionParams("", -1, -1, "");
  // The first field is x, a text, so a number in its place must be caught by type before its
  // string pointer is read.
  wrongType[kFirstFieldParam] = Number(3);
  std::vector<GimpParam> tooFew = MotionParams("", -1, -1, "");
  // Dropping the comment leaves 10 of the 11 parameters; the count has to be checked before the
  // fields are walked.
  tooFew.pop_back();
  const Case cases[] = {
      {MotionParams("", 2, -1, ""), "auto-crop must be 0 or 1"},
      {MotionParams("", -1, 4, ""), "dispose must be 0 to 3"},
      {wrongType, "x must be a string"},
      {tooFew, "expected 11 parameters, got 10"},
  };
  // The expected text is searched for within the message, so wording around it may change, but the
  // field's name and its range must stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FieldOptions fields;
    std::string error;
    EXPECT_FALSE(FieldsFromParams(kMotionProcedure, int(c.params.size()), c.params.data(), fields, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Follows the entries through their whole life: taken from the dialog's view, encoded to bytes,
// decoded again, and finally stripped of the colour limit.
TEST(RememberedEntries, WhatTheDialogShowsComesBack) {
  PmDialogView view{};
  view.templateId = 200;
  auto control = [](USHORT id, PmControlKind kind, std::string text, int checked) {
    PmControlView c{};
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.checked = checked;
    return c;
  };
  view.controls = {control(kMotionX, PM_ENTRYFIELD, "12", 0),         control(kMotionY, PM_ENTRYFIELD, "7", 0),
                   control(kMotionDelay, PM_ENTRYFIELD, "340", 0),    control(kMotionMaxColors, PM_ENTRYFIELD, "64", 0),
                   control(kMotionComment, PM_MLE, "two\nlines", 0),  control(kMotionAutoCrop, PM_CHECKBOX, "", 0),
                   control(kMotionDisposeNone, PM_RADIOBUTTON, "", 0), control(kMotionDisposePrevious, PM_RADIOBUTTON, "", 1),
                   control(DID_OK, PM_PUSHBUTTON, "~Add", 0)};
  std::vector<PmScriptAction> entries = EntriesOfView(view);
  for (const PmScriptAction& a : entries) EXPECT_TRUE(a.id != kMotionX && a.id != kMotionY) << "the layer places the cell";
  // Nine controls leave five entries: delay, colour limit, comment, the auto-crop box and the one
  // chosen radio button. The position fields, the unchosen radio button and the push button leave
  // none, which is also why the chosen radio button comes last.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.back().kind, PM_CLICK);
  EXPECT_EQ(entries.back().id, kMotionDisposePrevious);

  // The comment's line break and the empty texts of the buttons have to survive the encoding, so
  // neither can serve as a separator or an end mark.
  std::vector<uint8_t> bytes = EncodeEntries(entries);
  std::vector<PmScriptAction> back;
  ASSERT_TRUE(DecodeEntries(bytes, back));
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].kind, entries[i].kind);
    EXPECT_EQ(back[i].id, entries[i].id);
    EXPECT_EQ(back[i].text, entries[i].text);
    EXPECT_EQ(back[i].value, entries[i].value);
  }
  // Anything else stored under the name is not taken for entries.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Tries each proper prefix, from no bytes at all to one byte short, so a cut inside a number,
    // inside a text or between two entries must be noticed.
    std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
    EXPECT_FALSE(DecodeEntries(shorter, back)) << cut;
  }
  // One byte too many is refused as well: the decoder has to use up the input exactly.
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(DecodeEntries(longer, back));

  DropMotionColorLimit(entries);
  for (const PmScriptAction& a : entries) EXPECT_NE(a.id, kMotionMaxColors);
  EXPECT_EQ(entries.size(), 4u);
}

TEST(CallReport, SizesAsPeopleReadThem) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  // Plain bytes run up to 1023, and the singular is used for 1. Above that one decimal is kept:
  // 12595 / 1024 is 12.2998, shown as 12.3.
  for (const Case& c : {Case{1, "1 byte"}, Case{1023, "1023 bytes"}, Case{1024, "1.0 KB"}, Case{12595, "12.3 KB"},
                        Case{5u << 20, "5.0 MB"}}) {
    EXPECT_EQ(SizeText(c.bytes), c.text);
  }
}

TEST(CallReport, TheLastActionSaysWhereTheAnimationIs) {
  EffectOutcome outcome;
  EXPECT_FALSE(OutcomeText(outcome)) << "no action, nothing to say";
  ReportedAction stored;
  stored.kind = OutcomeKind::kStored;
  stored.animation = AnimationState{"/tmp/a.gif", 2, 5};
  ReportedAction refused;
  // The refused action comes first and the stored one last, so the text is about the stored one;
  // the reversed order further down must give no text.
  outcome.actions = {refused, stored};
  EXPECT_EQ(OutcomeText(outcome), std::optional<std::string>("Frame 2 of 5 stored"));
  ReportedAction written = stored;
  written.kind = OutcomeKind::kWritten;
  // Nothing exists at this path, and the text must still give the name and the frame count.
  written.animation = AnimationState{"/no-such-folder/a.gif", 5, 5};
  outcome.actions = {written};
  EXPECT_EQ(OutcomeText(outcome), std::optional<std::string>("Wrote /no-such-folder/a.gif (5 frames)"));
  outcome.actions = {stored, refused};
  EXPECT_FALSE(OutcomeText(outcome)) << "the last action stored nothing";
  EXPECT_EQ(ReplaceQuestion(AnimationState{"/tmp/a.gif", 2, 5}),
            "An animation of 5 frames (2 stored) for /tmp/a.gif is in progress. Start a new one?");
}

TEST(CallReport, AFrameOffTheCanvasIsTold) {
  struct Case {
    long long x, y;
    bool outside;
  };
  const Screen screen{64, 48};
  // The frame is 20 x 16 on a canvas of 64 x 48, and each edge is tried one pixel either way. At x
  // = -19 one column is still visible, since -19 + 20 = 1; at -20 none is. On the far side 63
  // shows one column and 64 none.
  for (const Case& c : {Case{0, 0, false}, Case{63, 47, false}, Case{-19, -15, false}, Case{64, 0, true},
                        Case{0, 48, true}, Case{-20, 0, true}, Case{0, -16, true}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    std::optional<std::string> note = OutsideNote(FramePlace{"Layer \"s\"", c.x, c.y, 20, 16}, screen);
    EXPECT_EQ(bool(note), c.outside);
  }
  // A missing note becomes an empty text, so the search below fails cleanly instead of reading an
  // empty optional.
  const std::string said = OutsideNote(FramePlace{"Layer \"s\"", 500, -3, 20, 16}, screen).value_or("");
  // Position 0 means the note must begin with these words; more may follow them.
  EXPECT_EQ(said.find("Layer \"s\" (20 x 16 pixels at 500, -3) lies outside the GIF's canvas of 64 x 48 pixels"), 0u) << said;
}

TEST(GifName, ANameWithoutAFolderMeansTheImagesFolder) {
  struct Case {
    const char* name;
    const char* folder;
    const char* full;
  };
  // A slash anywhere in the name, even in "./", means the person chose the folder, so the name is
  // left alone. The root folder must not give "//a.gif", and an empty name must stay empty and not
  // turn into the folder itself.
  for (const Case& c : {Case{"a.gif", "/img", "/img/a.gif"}, Case{"a.gif", "/", "/a.gif"},
                        Case{"out/a.gif", "/img", "out/a.gif"}, Case{"./a.gif", "/img", "./a.gif"},
                        Case{"/tmp/a.gif", "/img", "/tmp/a.gif"}, Case{"", "/img", ""}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GifNameIn(c.name, c.folder), c.full);
  }
  std::vector<PmScriptAction> script = {PmScriptAction{PM_TYPE, kStillFile, "a.gif", 0},
                                        PmScriptAction{PM_TYPE, kStillPalette, "p", 0}};
  // The script is changed in place, and entries are picked by control id, not by what their text
  // looks like.
  PlaceGifNames(script, "/img");
  EXPECT_EQ(script[0].text, "/img/a.gif");
  EXPECT_EQ(script[1].text, "p") << "a palette name keeps its meaning";
}

}  // namespace
