// Add Motion: places the host image as the next cell against frame 1, reduces
// it, appends it to the state file, and has the animation written after the
// last cell.
#include <algorithm>

#include "anim/Actions.h"
#include "anim/Assembly.h"
#include "anim/HostContext.h"
#include "anim/StateFile.h"
#include "frame/CellColors.h"
#include "frame/Geometry.h"
#include "frame/Palette.h"

static ActionMessage CheckMotionSettings(const MotionSettings& s) {
  if (!s.delay) return ActionMessage::kDelayInvalid;
  if (!s.x || !s.y) return ActionMessage::kPositionInvalid;
  if (!s.maxColors) return ActionMessage::kMaxColorsInvalid;
  return ActionMessage::kNone;
}

// The disposal method: a later button wins; "Unspecified" leaves 0.
static int32_t DisposalOf(const MotionSettings& s) {
  int32_t disposal = 0;
  if (s.dontDispose) disposal = 1;
  if (s.restoreBackground) disposal = 2;
  if (s.restorePrevious) disposal = 3;
  return disposal;
}

static bool OverlapsScreen(int x, int y, int w, int h, int W, int H) {
  return w > 0 && h > 0 && static_cast<int64_t>(x) + w > 0 && static_cast<int64_t>(y) + h > 0 && x < W && y < H;
}

// Where the viewer's picture before this cell may differ from frame 1.
static Rect RepaintRectOf(const std::vector<CellRecord>& stored, Screen screen) {
  std::vector<CellPlace> places;
  for (const CellRecord& r : stored) places.push_back(CellPlace{Rect{r.x, r.y, r.w, r.h}, r.disposal});
  return RepaintRect(places, screen);
}

// Only agmotion writes GIFs: agstill carries no assembly.
static ActionOutcome AssemblyRefusal(AssemblyError error) {
  ActionOutcome outcome;
  switch (error) {
    case AssemblyError::kNone: return outcome;
    case AssemblyError::kStateDamaged: outcome.message = ActionMessage::kStateDamaged; break;
    case AssemblyError::kGifNotOpen: outcome.message = ActionMessage::kGifNotOpen; break;
    case AssemblyError::kGifIo: outcome.message = ActionMessage::kGifIo; break;
  }
  outcome.text = AssemblyErrorText(error);
  return outcome;
}

ActionOutcome ApplyAGIF2(const MotionSettings& s, const EffectRequest* request) {
  const ActionMessage refused = CheckMotionSettings(s);
  if (refused != ActionMessage::kNone) return Refusal(refused);

  // The cell, top row first, at the typed position.
  int w = request->width;
  int h = request->height;
  int x = *s.x;
  int y = *s.y;
  std::vector<uint8_t> cell = FlipRows24(request->pixels, w, h);

  // The state file stays open and locked until this call is over, and must be
  // the animation that the dialog opened over (other calls may have added
  // frames to it meanwhile).
  StateFile file;
  StateError error = OpenStateFile(file, s.stateFile);
  if (error == StateError::kNone) error = CheckStateFile(file);
  if (error == StateError::kNone && !IsAnimationSeen(s.animationAtStart, file)) error = StateError::kChanged;
  if (error == StateError::kMissing && s.animationAtStart.valid) error = StateError::kChanged;
  if (error == StateError::kComplete) error = StateError::kChanged;
  std::vector<uint8_t> firstFrame24;
  if (error == StateError::kNone) error = ReadFirstFrame(file, firstFrame24);
  if (error != StateError::kNone) return StateRefusal(error, file.header.numFrames);
  const AnimHeader& header = file.header;
  const std::vector<CellRecord>& stored = file.cells;
  const int W = header.width;
  const int H = header.height;

  if (s.expandAndStore) {
    cell = ExpandOntoScreen(firstFrame24.data(), Screen{W, H}, cell.data(), Rect{x, y, w, h});
    x = 0;
    y = 0;
    w = W;
    h = H;
  }
  SizeClipMotion(cell, w, h, header.sizeW, header.sizeH);

  CellColors colors = ReduceCellColors(HostContextOf(*request), cell.data(), Rect{x, y, w, h}, firstFrame24.data(),
                                       Screen{W, H}, header.paletteTable, header.transIdx, *s.maxColors);

  // Auto-Crop only trims a cell that covers the screen exactly; the 24-bit
  // pixels that the kept 8-bit ones stand for are cut out alongside.
  int cropLeft = 0;
  int cropTop = 0;
  const int fullW = w;
  if (s.autoCrop && w == W && h == H) {
    Rect kept{x, y, w, h};
    AutoCropCell(firstFrame24.data(), Screen{W, H}, kept, colors.pixels8, colors.colorTable, colors.reservedIndex,
                 RepaintRectOf(stored, Screen{W, H}));
    cropLeft = kept.x - x;
    cropTop = kept.y - y;
    x = kept.x;
    y = kept.y;
    w = kept.w;
    h = kept.h;
  }
  if (colors.pixels8.empty() || !OverlapsScreen(x, y, w, h, W, H)) {
    ActionOutcome notAdded = Refusal(ActionMessage::kFullyCropped);
    notAdded.kind = OutcomeKind::kNotAdded;
    notAdded.gifFileName = header.gifFileName;
    notAdded.framesStored = header.framesStored;
    notAdded.numFrames = header.numFrames;
    return notAdded;
  }
  if (cropLeft != 0 || cropTop != 0 || w != fullW) {
    cell = CropImage24(cell.data(), fullW, cropLeft, cropTop, cropLeft + w - 1, cropTop + h - 1);
  }

  SortColorTable(w, h, colors.pixels8.data(), colors.colorTable, colors.numCols);
  MarkTransparentPixels(HostContextOf(*request), cell.data(), w, w, h, colors.pixels8.data(), colors.numCols,
                        header.paletteTable, header.transIdx);
  std::vector<uint8_t>().swap(firstFrame24);
  std::vector<uint8_t>().swap(cell);
  if (request->ReportProgress != nullptr) request->ReportProgress(-1, request->progressContext);

  CellRecord record;
  record.x = x;
  record.y = y;
  record.w = w;
  record.h = h;
  record.numCols = colors.numCols;
  record.hasRgb = (header.skipSimilarLocals != 0 &&
                   SameColorTable(header.globalColorTable, header.numCols, colors.colorTable, colors.numCols))
                      ? 0
                      : 1;
  record.delay = *s.delay;
  record.transparent = colors.transparent;
  record.disposal = DisposalOf(s);
  record.colorTable = colors.colorTable;
  record.comment = s.comment;

  ActionOutcome done;
  done.gifFileName = header.gifFileName;
  done.framesStored = header.framesStored + 1;
  done.numFrames = header.numFrames;
  if (header.framesStored + 1 < header.numFrames) {
    error = AppendCell(file, record, colors.pixels8.data());
    if (error != StateError::kNone) return StateRefusal(error, header.numFrames);
    done.kind = OutcomeKind::kStored;
    return done;
  }
  // The last cell is never stored: the GIF is made from the stored cells and
  // this one, and only once it is in place does the state file go. Should
  // anything fail, the stored frames are as they were and "~Add" can be
  // pressed again once the cause is mended.
  const AssemblyError failure = AssembleAnimation(file, record, std::move(colors.pixels8));
  if (failure != AssemblyError::kNone) return AssemblyRefusal(failure);
  done.kind = OutcomeKind::kWritten;
  return done;
}
