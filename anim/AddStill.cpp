// Add Still: checks the dialog's settings, turns the host image into frame 1
// and starts a new state file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "anim/Actions.h"
#include "anim/GifOutput.h"
#include "anim/HandedDescriptors.h"
#include "anim/HostContext.h"
#include "anim/StateFile.h"
#include "anim/TempFiles.h"
#include "frame/CellColors.h"
#include "frame/Geometry.h"
#include "frame/Palette.h"
#include "frame/RegularFile.h"

// The first check that fails, or none.
static ActionMessage CheckStillSettings(const StillSettings& s, const EffectRequest& request) {
  // For a name not yet on disk, this test creates and removes a temporary file in its folder, so a
  // folder that cannot take the GIF is refused here rather than after the last cell.
  if (!GifFileNameUsable(s.gifFileName)) return ActionMessage::kGifFileNameInvalid;
  if (!s.delay) return ActionMessage::kDelayInvalid;
  if (s.paletteMissing) return ActionMessage::kPaletteNotFound;
  if (!s.numCycles) return ActionMessage::kCyclesInvalid;
  // The size limit may equal the host image's size but not exceed it: for a 320 x 200 image, 320
  // passes and 321 is refused.
  if (!s.sizeW || *s.sizeW > request.width || !s.sizeH || *s.sizeH > request.height)
    return ActionMessage::kSizeInvalid;
  // An absent index also differs from -1, so without a palette it is refused here; the next check
  // is reached only with a palette or with -1.
  if (s.paletteName.empty() && s.transIdx != -1) return ActionMessage::kTransIdxWithoutPalette;
  if (!s.transIdx) return ActionMessage::kTransIdxInvalid;  // the field takes 0..199 only
  if (!s.maxColors) return ActionMessage::kMaxColorsInvalid;
  return ActionMessage::kNone;
}

// Refuses bad settings before any pixel work, then clips, reduces and marks frame 1, and creates
// the state file last, so a refusal leaves no new animation behind.
ActionOutcome ApplyAGIF1(const StillSettings& s, const EffectRequest* request) {
  // The palette table; its transparent index follows its colour when compacted.
  ColorTable paletteTable{};
  int32_t transIdx = s.transIdx.value_or(-1);  // an invalid one is refused below
  if (!s.paletteMissing && !s.paletteName.empty()) {
    paletteTable = PaletteToColorTable(s.paletteData);
    int count = 0;
    if (transIdx >= 0 && transIdx <= 255) {
      int index = transIdx;
      CompactPalette(paletteTable, count, index);
      transIdx = index;
    } else {
      // No index has to follow a colour here, so a throwaway takes its place and transIdx keeps
      // its value.
      int scratch = 0;
      CompactPalette(paletteTable, count, scratch);
    }
  }

  // This must stay ahead of the code below, which dereferences the optional delay, cycles, size
  // and colour settings without testing them again.
  const ActionMessage refused = CheckStillSettings(s, *request);
  if (refused != ActionMessage::kNone) return Refusal(refused, request->width, request->height);

  // Frame 1, top row first, within the size limit.
  int width = request->width;
  int height = request->height;
  std::vector<uint8_t> frame = FlipRows24(request->pixels, width, height);
  SizeClipStill(frame, width, height, *s.sizeW, *s.sizeH);

  // There is no earlier picture to compare with, hence the null frame and empty screen; Add Motion
  // passes frame 1 and its screen here.
  CellColors cell = ReduceCellColors(HostContextOf(*request), frame.data(), Rect{0, 0, width, height}, nullptr,
                                     Screen{}, paletteTable, transIdx, *s.maxColors);
  SortColorTable(width, height, cell.pixels8.data(), cell.colorTable, cell.numCols);
  // The assembly takes index numCols as the transparent one, just past the colours: with 16
  // colours they use 0 to 15 and transparency is 16.
  MarkTransparentPixels(HostContextOf(*request), frame.data(), width, width, height, cell.pixels8.data(), cell.numCols,
                        paletteTable, transIdx);
  if (request->ReportProgress != nullptr) request->ReportProgress(-1, request->progressContext);

  AnimHeader header;
  header.gifFileName = s.gifFileName;
  header.paletteName = s.paletteName;
  if (!s.paletteName.empty() && !s.paletteMissing) header.paletteData = s.paletteData;
  header.revision = kStateRevision;
  header.numFrames = s.numFrames;
  // Frame 1 counts as stored. With numFrames 3, the next cell is stored because 1 + 1 < 3, and the
  // one after it completes the GIF.
  header.framesStored = 1;
  header.cycle = s.cycle;
  header.skipSimilarLocals = s.skipSimilarLocals;
  // Needed even when cycle is 0, although the assembly then passes a loop count of 0 instead.
  header.numCycles = *s.numCycles;
  header.remap = s.remap;
  // The index as moved by compacting, not as typed, because later cells use it together with the
  // compacted paletteTable.
  header.transIdx = transIdx;
  header.maxColors = *s.maxColors;
  // The clipped size becomes the logical screen, to which the assembly cuts every cell.
  header.width = width;
  header.height = height;
  header.numCols = cell.numCols;
  header.sizeW = *s.sizeW;
  header.sizeH = *s.sizeH;
  header.globalColorTable = cell.colorTable;
  header.paletteTable = paletteTable;
  header.gifComment = s.gifComment;

  CellRecord record;
  record.x = 0;
  record.y = 0;
  record.w = width;
  record.h = height;
  record.numCols = cell.numCols;
  record.hasRgb = 0;  // frame 1's table is the global one
  record.delay = *s.delay;
  record.transparent = cell.transparent;
  record.disposal = 0;
  record.colorTable = cell.colorTable;
  record.comment = s.cellComment;

  // This changes the frame in place, so it has to follow the colour reduction and the marking,
  // which read it in the host's order.
  swapRgb24(frame.data(), width, height);  // stored red first
  const StateError error = CreateStateFile(s.stateFile, header, frame.data(), record, cell.pixels8.data());
  if (error != StateError::kNone) return StateRefusal(error, header.numFrames);
  ActionOutcome stored;
  stored.kind = OutcomeKind::kStored;
  stored.gifFileName = header.gifFileName;
  stored.framesStored = 1;
  stored.numFrames = header.numFrames;
  return stored;
}
