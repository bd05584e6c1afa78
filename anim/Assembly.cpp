// The assembly: the finished state file becomes the GIF file.
#include <sys/stat.h>

#include <algorithm>

#include "anim/Actions.h"
#include "anim/GifOutput.h"
#include "anim/StateFile.h"
#include "frame/Geometry.h"
#include "gif/GifWriter.h"

// Bits of a colour table of `count` entries, as the writer sizes it.
static int TableBits(int count) {
  int bits = 1;
  while (bits < 8 && (1 << bits) < count) ++bits;
  return bits;
}

// One frame for the writer, cut to its overlap with the logical screen so that
// every position in the file is inside the screen. False when nothing of the
// cell is on the screen or its pixels do not fit its table.
static bool MakeFrame(const StoredCell& cell, const AnimHeader& header, GifFrame& frame) {
  const CellRecord& r = cell.record;
  frame.hasLocalTable = r.hasRgb != 0;
  frame.comment = r.comment;
  frame.delay = r.delay;
  frame.localColors = std::min(r.numCols + (r.transparent == 1 ? 1 : 0), 255);
  frame.transIdx = r.transparent == 1 ? r.numCols : -1;
  frame.disposal = r.disposal;

  int64_t left = std::max<int64_t>(r.x, 0);
  int64_t top = std::max<int64_t>(r.y, 0);
  int64_t right = std::min<int64_t>(static_cast<int64_t>(r.x) + r.w, header.width);
  int64_t bottom = std::min<int64_t>(static_cast<int64_t>(r.y) + r.h, header.height);
  if (right <= left || bottom <= top) return false;
  frame.x = static_cast<int32_t>(left);
  frame.y = static_cast<int32_t>(top);
  frame.w = static_cast<int32_t>(right - left);
  frame.h = static_cast<int32_t>(bottom - top);

  GifFrameImage& image = frame.image;
  image.w = frame.w;
  image.h = frame.h;
  image.colorTable = r.colorTable;
  if (frame.w == r.w && frame.h == r.h) {
    image.pixels = cell.pixels;
  } else {
    int x0 = static_cast<int>(left - r.x);
    int y0 = static_cast<int>(top - r.y);
    image.pixels = CropImage8(cell.pixels.data(), r.w, x0, y0, x0 + frame.w - 1, y0 + frame.h - 1);
  }

  int count = r.hasRgb ? frame.localColors + (frame.transIdx != -1 ? 1 : 0) : std::min(header.numCols + 1, 256);
  int limit = 1 << TableBits(count);
  return std::all_of(image.pixels.begin(), image.pixels.end(), [limit](uint8_t v) { return v < limit; });
}

// True when both names lead to one file.
static bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

const char* AssembleAnimation() {
  StateFile state;
  if (ReadStateFile(state) != STATE_OK || state.header.framesStored != state.header.numFrames)
    return kStateDamagedMessage;
  const AnimHeader& header = state.header;

  std::vector<GifFrame> frames(state.cells.size());
  for (size_t i = 0; i < state.cells.size(); ++i) {
    if (!MakeFrame(state.cells[i], header, frames[i])) return kStateDamagedMessage;
  }
  state.cells.clear();

  int loopCount = header.cycle != 0 ? header.numCycles : 0;
  const char* failure = WriteGifOutput(header.gifFileName, [&](FILE* file) {
    const GifWriteError error = WriteAnimGIF(file, frames.data(), loopCount, static_cast<int>(frames.size()),
                                             header.width, header.height, header.globalColorTable, header.numCols,
                                             header.gifComment.c_str());
    return error == GifWriteError::None ? nullptr : GifWriteErrorText(error);
  });
  if (failure != nullptr) return failure;
  // A GIF given the state file's own name has just taken its place: it stays.
  if (!SameFile(header.gifFileName, kStateFileName)) DeleteStateFile();
  return nullptr;
}
