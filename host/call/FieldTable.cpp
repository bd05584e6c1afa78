/*
 * Holds one table that ties each field option to its command-line names, its control in either
 * dialog, its length limit, its help texts and the FieldOptions member that carries its value. The
 * script builders walk the rows and read the values through those member pointers, so they name
 * few fields themselves. Lookups go the other way, from a control id back to its row, and let
 * messages speak of the option the user typed. The pointers handed out lead into the constant
 * table, so they stay valid and nobody frees them.
 */
#include "host/call/FieldTable.h"

#include <algorithm>
#include <vector>

#include "host/call/DialogControls.h"
#include "plugin/Limits.h"

using F = FieldOptions;
// Each row points to one member, either a text or a box, and puts this or kNoBox in the other
// place. A row that filled neither would break MotionScript, which takes a row without a text to
// have a box.
constexpr std::optional<std::string> F::*kNoText = nullptr;
constexpr std::optional<bool> F::*kNoBox = nullptr;

// The three numbers after the kind are the control in dialog 100, the control in dialog 200 and
// the place among the steps of dialog 200; the next is the most characters the field takes. A 0
// for a control or a place means there is none, so only the delay and max-colors rows, with both
// controls, serve both dialogs. Row order is also the order of the steps in dialog 100, so moving
// a row changes that script. Boxes and the disposal mode have limit 0, which is harmless because
// only typed texts are measured.
const Field kFields[kFieldCount] = {
    {"file", "-o,--file", nullptr, FieldKind::kName, kStillFile, 0, 0, kFileNameChars, true, "NAME",
     "GIF file to write (File Name); - is standard output", "GIF file name", &F::file, kNoBox},
    {"frames", "-n,--frames", nullptr, FieldKind::kText, kStillFrames, 0, 0, kFramesChars, false, "N",
     "number of frames of the animation, 2..99 (Num Frames; default 3)", "Number of frames, 2..99", &F::frames, kNoBox},
    {"cycle", "--cycle", "--no-cycle", FieldKind::kBox, kStillCycle, 0, 0, 0, true, "",
     "loop the animation (Cycle; on by default, --no-cycle turns it off)", "Cycle: 1 on, 0 off", kNoText, &F::cycle},
    {"loops", "--loops", nullptr, FieldKind::kText, kStillLoops, 0, 0, kBigNumberChars, true, "NUMBER",
     "repeat count written into the file; players show the animation once more than that; -1 repeats for ever "
     "(default -1)",
     "Number of loops, -1 for ever", &F::loops, kNoBox},
    {"delay", "--delay", nullptr, FieldKind::kText, kStillDelay, kMotionDelay, 5, kBigNumberChars, true, "MS",
     "how long the frame shows, in milliseconds, stored in hundredths of a second (default 1000)",
     "Delay in milliseconds", &F::delay, kNoBox},
    {"palette", "--palette", nullptr, FieldKind::kName, kStillPalette, 0, 0, kPaletteBuffer - 1, true, "NAME",
     "named palette PALETTE/NAME.PAL that supplies the transparent colour (default: none)", "Palette name",
     &F::palette, kNoBox},
    {"transparent-index", "--transparent-index", nullptr, FieldKind::kText, kStillTransparentIndex, 0, 0,
     kSmallNumberChars, true, "INDEX", "palette entry 0..199 shown as transparent (needs --palette; default: none)",
     "Transparent index", &F::transparentIndex, kNoBox},
    {"remap", "--remap", nullptr, FieldKind::kBox, kStillRemap, 0, 0, 0, true, "",
     "tick Attempt remap: the box is stored in the animation file, but nothing acts on it, so no colour "
     "changes (off by default)",
     "Remap: 1 on, 0 off", kNoText, &F::remap},
    {"skip-similar-locals", "--skip-similar-locals", "--no-skip-similar-locals", FieldKind::kBox,
     kStillSkipSimilarLocals, 0, 0, 0, true, "",
     "skip similar locals: a frame whose colour table is the same as the first frame's uses that one instead "
     "of storing its own, so the file is smaller (on by default, --no-skip-similar-locals turns it off)",
     "Skip similar locals: 1 on, 0 off", kNoText, &F::skipSimilarLocals},
    {"max-colors", "--max-colors", nullptr, FieldKind::kText, kStillMaxColors, kMotionMaxColors, 6, kSmallNumberChars,
     true, "NUMBER", "colour limit 4..256 of a frame (default blank: 256)", "Max colors", &F::maxColors, kNoBox},
    {"size-w", "--size-w", nullptr, FieldKind::kText, kStillSizeW, 0, 0, kBigNumberChars, true, "N",
     "keep only the left N pixel columns of every frame (blank: all)", "Size limit, width", &F::sizeW, kNoBox},
    {"size-h", "--size-h", nullptr, FieldKind::kText, kStillSizeH, 0, 0, kBigNumberChars, true, "N",
     "keep only the top N pixel rows of every frame (blank: all)", "Size limit, height", &F::sizeH, kNoBox},
    {"cell-comment", "--cell-comment", nullptr, FieldKind::kText, kStillCellComment, 0, 0, kStillCommentChars, true,
     "TEXT", "comment of the first frame (default: none)", "Comment of frame 1", &F::cellComment, kNoBox},
    {"gif-comment", "--gif-comment", nullptr, FieldKind::kText, kStillGifComment, 0, 0, kStillCommentChars, true,
     "TEXT", "comment of the GIF file (default: none)", "Comment of the GIF", &F::gifComment, kNoBox},
    {"x", "--x", nullptr, FieldKind::kText, 0, kMotionX, 1, kPositionChars, true, "NUMBER",
     "cell position from the left of frame 1 (default: the --offset x)", "Cell position from the left of frame 1",
     &F::x, kNoBox},
    {"y", "--y", nullptr, FieldKind::kText, 0, kMotionY, 2, kPositionChars, true, "NUMBER",
     "cell position from the top of frame 1 (default: from --offset and --base-height)",
     "Cell position from the top of frame 1", &F::y, kNoBox},
    {"auto-crop", "--auto-crop", "--no-auto-crop", FieldKind::kBox, 0, kMotionAutoCrop, 3, 0, true, "",
     "trim the cell to what differs from frame 1 (Auto-Crop; on by default, --no-auto-crop turns it off)",
     "Auto-Crop: 1 on, 0 off", kNoText, &F::autoCrop},
    {"expand", "--expand", nullptr, FieldKind::kBox, 0, kMotionExpand, 4, 0, true, "",
     "Expand & Store: paste the image onto a copy of frame 1 at its place and store that whole picture, so "
     "the frame covers the screen (off by default)",
     "Expand & Store: 1 on, 0 off", kNoText, &F::expand},
    {"dispose", "--dispose", nullptr, FieldKind::kDispose, 0, 0, 7, 0, true, "MODE",
     "what becomes of the cell before the next one is shown: unspecified, none (it stays), background (it "
     "is cleared), previous (what was there before comes back); default none",
     "Disposal: 0 unspecified, 1 none, 2 background, 3 previous", &F::dispose, kNoBox},
    {"comment", "--comment", nullptr, FieldKind::kText, 0, kMotionComment, 8, kMotionCommentChars, true, "TEXT",
     "comment of the cell (default: none)", "Comment of the frame", &F::comment, kNoBox},
};

// The positions carry meaning: they match the numbers 0 to 3 in the disposal row's help text and
// the order of the buttons in MotionScript, so all three have to change together.
const char* const kDisposeNames[4] = {"unspecified", "none", "background", "previous"};

// Finds the row by its control in either dialog, so both delay controls lead to the same option.
// Control 0 is turned away because it marks an absent control, and would otherwise match the first
// row that lacks one. Null means that no row has the control.
const Field* FieldOfControl(unsigned control) {
  for (const Field& f : kFields)
    if (control != 0 && (f.stillControl == control || f.motionControl == control)) return &f;
  return nullptr;
}

// Selects by place and not by control, since the disposal row has a place but no single control
// and would otherwise be lost.
std::vector<const Field*> MotionFieldsInOrder() {
  std::vector<const Field*> fields;
  for (const Field& f : kFields)
    if (f.motionPlace > 0) fields.push_back(&f);
  // Table order will not do here: delay and max-colors stand before x in the table but have places
  // 5 and 6. Sorted, the steps run x, y, auto-crop, expand, delay, max-colors, dispose, comment.
  // Rows with equal places would keep their table order.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const Field* a, const Field* b) { return a->motionPlace < b->motionPlace; });
  return fields;
}

// Takes what follows the last comma, so the long name has to stand last in the table: "-o,--file"
// gives "--file", and "--delay", without a comma, comes back whole.
std::string LongOption(const Field& field) {
  const std::string names = field.option;
  const size_t comma = names.rfind(',');
  return comma == std::string::npos ? names : names.substr(comma + 1);
}
