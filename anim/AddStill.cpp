// Add Still: checks the dialog's settings, turns the host image into frame 1
// and starts a new state file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "anim/Actions.h"
#include "anim/HandedDescriptors.h"
#include "anim/HostContext.h"
#include "anim/StateFile.h"
#include "anim/TempFiles.h"
#include "frame/CellColors.h"
#include "frame/Geometry.h"
#include "frame/Palette.h"
#include "frame/RegularFile.h"

// A name is good when the file can be read, or can be created. An existing
// file is never opened for writing here, and a folder is not a file name. Only
// a plain file is opened to test it: a FIFO would wait for a writer, a device
// might act on being opened, so for those the permission bits answer. A new
// name is tested beside it, as the GIF will be made (a temporary file renamed
// to it): creating and removing the name itself could remove a GIF that
// another call put there meanwhile.
static bool GifFileNameUsable(const std::string& name) {
  if (name.empty()) return false;
  // A descriptor of this process is one its caller handed it, as for the
  // writer; any other number is a file the program opened itself.
  const std::optional<NamedDescriptor> named = DescriptorNamedBy(name);
  if (named && named->own) return IsHandedDescriptor(named->fd) && IsWritableDescriptor(named->fd);
  struct stat st;
  if (stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode)) {
      int fd = OpenRegularFile(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        return true;
      }
    } else if (access(name.c_str(), R_OK) == 0) {
      return true;
    }
    return access(name.c_str(), W_OK) == 0;
  }
  // A link that leads nowhere is not a name for a new file either.
  if (errno != ENOENT || name.back() == '/' || lstat(name.c_str(), &st) == 0) return false;
  const size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (base == "." || base == ".." || (longest > 0 && base.size() > size_t(longest))) return false;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const std::string test = folder + "/" + TempName(kGifTempPattern, long(getpid()), attempt);
    int fd = CreateLockedTempFile(test);
    if (fd >= 0) {
      unlink(test.c_str());
      close(fd);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The first check that fails, or none.
static ActionMessage CheckStillSettings(const StillSettings& s, const EffectRequest& request) {
  if (!GifFileNameUsable(s.gifFileName)) return ActionMessage::kGifFileNameInvalid;
  if (!s.delay) return ActionMessage::kDelayInvalid;
  if (s.paletteMissing) return ActionMessage::kPaletteNotFound;
  if (!s.numCycles) return ActionMessage::kCyclesInvalid;
  if (!s.sizeW || *s.sizeW > request.width || !s.sizeH || *s.sizeH > request.height)
    return ActionMessage::kSizeInvalid;
  if (s.paletteName.empty() && s.transIdx != -1) return ActionMessage::kTransIdxWithoutPalette;
  if (!s.transIdx) return ActionMessage::kTransIdxInvalid;  // the field takes 0..199 only
  if (!s.maxColors) return ActionMessage::kMaxColorsInvalid;
  return ActionMessage::kNone;
}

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
      int scratch = 0;
      CompactPalette(paletteTable, count, scratch);
    }
  }

  const ActionMessage refused = CheckStillSettings(s, *request);
  if (refused != ActionMessage::kNone) return Refusal(refused, request->width, request->height);

  // Frame 1, top row first, within the size limit.
  int width = request->width;
  int height = request->height;
  std::vector<uint8_t> frame = FlipRows24(request->pixels, width, height);
  SizeClipStill(frame, width, height, *s.sizeW, *s.sizeH);

  CellColors cell = ReduceCellColors(HostContextOf(*request), frame.data(), Rect{0, 0, width, height}, nullptr,
                                     Screen{}, paletteTable, transIdx, *s.maxColors);
  SortColorTable(width, height, cell.pixels8.data(), cell.colorTable, cell.numCols);
  MarkTransparentPixels(HostContextOf(*request), frame.data(), width, width, height, cell.pixels8.data(), cell.numCols,
                        paletteTable, transIdx);
  if (request->ReportProgress != nullptr) request->ReportProgress(-1, request->progressContext);

  AnimHeader header;
  header.gifFileName = s.gifFileName;
  header.paletteName = s.paletteName;
  if (!s.paletteName.empty() && !s.paletteMissing) header.paletteData = s.paletteData;
  header.revision = kStateRevision;
  header.numFrames = s.numFrames;
  header.framesStored = 1;
  header.cycle = s.cycle;
  header.skipSimilarLocals = s.skipSimilarLocals;
  header.numCycles = *s.numCycles;
  header.remap = s.remap;
  header.transIdx = transIdx;
  header.maxColors = *s.maxColors;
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
