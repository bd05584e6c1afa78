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

// The state file stays open and locked until the call is over, and must be
// the animation that the dialog opened over (other calls may have added
// frames to it meanwhile).
static StateError OpenAnimationSeen(const MotionSettings& s, StateFile& file, std::vector<uint8_t>& firstFrame24) {
  StateError error = OpenStateFile(file, s.stateFile);
  if (error == StateError::kNone) error = CheckStateFile(file);
  if (error == StateError::kNone && !IsAnimationSeen(s.animationAtStart, file)) error = StateError::kChanged;
  if (error == StateError::kMissing && s.animationAtStart.valid) error = StateError::kChanged;
  if (error == StateError::kComplete) error = StateError::kChanged;
  if (error == StateError::kNone) error = ReadFirstFrame(file, firstFrame24);
  return error;
}

// The cell as it goes into the animation: its place, its 24-bit pixels (top
// row first) and its colours.
struct PlacedCell {
  Rect rect;
  std::vector<uint8_t> pixels24;
  CellColors colors;
};

// Auto-Crop only trims a cell that covers the screen exactly; the 24-bit
// pixels that the kept 8-bit ones stand for are cut out alongside. False when
// nothing of the cell is left on the screen.
static bool CropCell(const MotionSettings& s, const StateFile& file, const std::vector<uint8_t>& firstFrame24,
                     PlacedCell& cell) {
  const Screen screen{file.header.width, file.header.height};
  Rect& r = cell.rect;
  int cropLeft = 0, cropTop = 0;
  const int fullW = r.w;
  if (s.autoCrop && r.w == screen.width && r.h == screen.height) {
    Rect kept = r;
    AutoCropCell(firstFrame24.data(), screen, kept, cell.colors.pixels8, cell.colors.colorTable,
                 cell.colors.reservedIndex, RepaintRectOf(file.cells, screen));
    cropLeft = kept.x - r.x;
    cropTop = kept.y - r.y;
    r = kept;
  }
  if (cell.colors.pixels8.empty() || !OverlapsScreen(r.x, r.y, r.w, r.h, screen.width, screen.height)) return false;
  if (cropLeft != 0 || cropTop != 0 || r.w != fullW)
    cell.pixels24 = CropImage24(cell.pixels24.data(), fullW, cropLeft, cropTop, cropLeft + r.w - 1, cropTop + r.h - 1);
  return true;
}

static CellRecord RecordOf(const MotionSettings& s, const AnimHeader& header, const PlacedCell& cell) {
  CellRecord record;
  record.x = cell.rect.x;
  record.y = cell.rect.y;
  record.w = cell.rect.w;
  record.h = cell.rect.h;
  record.numCols = cell.colors.numCols;
  record.hasRgb = (header.skipSimilarLocals != 0 && SameColorTable(header.globalColorTable, header.numCols,
                                                                   cell.colors.colorTable, cell.colors.numCols))
                      ? 0
                      : 1;
  record.delay = *s.delay;
  record.transparent = cell.colors.transparent;
  record.disposal = DisposalOf(s);
  record.colorTable = cell.colors.colorTable;
  record.comment = s.comment;
  return record;
}

ActionOutcome ApplyAGIF2(const MotionSettings& s, const EffectRequest* request) {
  const ActionMessage refused = CheckMotionSettings(s);
  if (refused != ActionMessage::kNone) return Refusal(refused);

  // The cell, top row first, at the typed position.
  PlacedCell cell;
  cell.rect = Rect{*s.x, *s.y, request->width, request->height};
  cell.pixels24 = FlipRows24(request->pixels, request->width, request->height);

  StateFile file;
  std::vector<uint8_t> firstFrame24;
  StateError error = OpenAnimationSeen(s, file, firstFrame24);
  if (error != StateError::kNone) return StateRefusal(error, file.header.numFrames);
  const AnimHeader& header = file.header;
  const Screen screen{header.width, header.height};
  Rect& r = cell.rect;
  if (s.expandAndStore) {
    cell.pixels24 = ExpandOntoScreen(firstFrame24.data(), screen, cell.pixels24.data(), r);
    r = Rect{0, 0, screen.width, screen.height};
  }
  SizeClipMotion(cell.pixels24, r.w, r.h, header.sizeW, header.sizeH);
  cell.colors = ReduceCellColors(HostContextOf(*request), cell.pixels24.data(), r, firstFrame24.data(), screen,
                                 header.paletteTable, header.transIdx, *s.maxColors);

  ActionOutcome done;
  done.gifFileName = header.gifFileName;
  done.framesStored = header.framesStored;
  done.numFrames = header.numFrames;
  if (!CropCell(s, file, firstFrame24, cell)) {
    ActionOutcome notAdded = Refusal(ActionMessage::kFullyCropped);
    notAdded.kind = OutcomeKind::kNotAdded;
    notAdded.gifFileName = done.gifFileName;
    notAdded.framesStored = done.framesStored;
    notAdded.numFrames = done.numFrames;
    return notAdded;
  }
  CellColors& colors = cell.colors;
  SortColorTable(r.w, r.h, colors.pixels8.data(), colors.colorTable, colors.numCols);
  MarkTransparentPixels(HostContextOf(*request), cell.pixels24.data(), r.w, r.w, r.h, colors.pixels8.data(),
                        colors.numCols, header.paletteTable, header.transIdx);
  std::vector<uint8_t>().swap(firstFrame24);
  std::vector<uint8_t>().swap(cell.pixels24);
  if (request->ReportProgress != nullptr) request->ReportProgress(-1, request->progressContext);

  const CellRecord record = RecordOf(s, header, cell);
  ++done.framesStored;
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
