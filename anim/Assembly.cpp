// The assembly: the stored cells and the last one become the GIF file.
#include "anim/Assembly.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>

#include "anim/FramesAhead.h"
#include "anim/GifOutput.h"
#include "frame/Geometry.h"
#include "frame/PluginThreads.h"
#include "gif/Lzw.h"

// Bits of a colour table of `count` entries, as the writer sizes it.
static int TableBits(int count) {
  int bits = 1;
  while (bits < 8 && (1 << bits) < count) ++bits;
  return bits;
}

bool CellToGifFrame(const CellRecord& r, std::vector<uint8_t>&& pixels, const AnimHeader& header, GifFrame& frame) {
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
  if (pixels.size() != static_cast<size_t>(r.w) * static_cast<size_t>(r.h)) return false;
  frame.x = static_cast<int32_t>(left);
  frame.y = static_cast<int32_t>(top);
  frame.w = static_cast<int32_t>(right - left);
  frame.h = static_cast<int32_t>(bottom - top);

  GifFrameImage& image = frame.image;
  image.w = frame.w;
  image.h = frame.h;
  image.colorTable = r.colorTable;
  if (frame.w == r.w && frame.h == r.h) {
    image.pixels = std::move(pixels);
  } else {
    int x0 = static_cast<int>(left - r.x);
    int y0 = static_cast<int>(top - r.y);
    image.pixels = CropImage8(pixels.data(), r.w, x0, y0, x0 + frame.w - 1, y0 + frame.h - 1);
    std::vector<uint8_t>().swap(pixels);
  }

  int count = r.hasRgb ? frame.localColors + (frame.transIdx != -1 ? 1 : 0) : std::min(header.numCols + 1, 256);
  int limit = 1 << TableBits(count);
  return std::all_of(image.pixels.begin(), image.pixels.end(), [limit](uint8_t v) { return v < limit; });
}

// Threads for the assembly: up to six beside the writer, as many full cells
// as the budget holds at once (fewer when AGIF_THREADS holds the host's frame
// threads to fewer), and one coder for every 2 MiB of the budget, since each
// coder's own tables take about half a megabyte. The writer is one of the
// coders: it codes every frame no worker has claimed, so on two cores one
// worker and the writer code two frames at a time.
constexpr size_t kMostAssemblyWorkers = 6;

static int AssemblyWorkers(size_t budget, int frames) {
  const unsigned limit = PluginThreads();
  const size_t coders = budget / (size_t{2} << 20);
  const size_t workers = std::min<size_t>({limit > 0 ? limit - 1 : 0, kMostAssemblyWorkers, coders > 0 ? coders - 1 : 0,
                                           static_cast<size_t>(frames)});
  return static_cast<int>(workers);
}

// What the frames in flight may hold: the 24-bit cell and frame 1 that the call
// has released before the assembly (6 bytes a pixel of the screen), so that
// the assembly's frames reuse that memory rather than add to the call's peak:
// three full cells at a time, more as coded ones shrink to their code stream.
// A small screen may still take 8 MiB, so that its frames are coded side by
// side too (a 640 x 480 animation's last call 72 ms on the writer alone).
// A frame counts its 8-bit pixels and the room for its code stream until it is
// coded, then the buffers it holds.
constexpr size_t kLeastAssemblyBudget = size_t{8} << 20;

static FramesAheadLimits AssemblyLimits(const AnimHeader& header,
                                        const std::function<const CellRecord&(int)>& cellAt) {
  FramesAheadLimits limits;
  limits.budget = std::max(kLeastAssemblyBudget, static_cast<size_t>(6) * static_cast<size_t>(header.width) *
                                                     static_cast<size_t>(header.height));
  limits.workers = AssemblyWorkers(limits.budget, header.numFrames);
  limits.reserve = [cellAt](int index) {
    const size_t n = static_cast<size_t>(cellAt(index).w) * static_cast<size_t>(cellAt(index).h);
    return n + GifFrameCodeRoom(n);
  };
  return limits;
}

// True when both names lead to one file.
static bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

const char* AssemblyErrorText(AssemblyError error) {
  switch (error) {
    case AssemblyError::kNone:
      return nullptr;
    case AssemblyError::kStateDamaged:
      return kStateDamagedMessage;
    case AssemblyError::kGifNotOpen:
      return GifWriteErrorText(GifWriteError::FileNotOpen);
    case AssemblyError::kGifIo:
      return GifWriteErrorText(GifWriteError::Io);
  }
  return nullptr;
}

AssemblyError AssembleAnimation(StateFile& file, const CellRecord& lastCell, std::vector<uint8_t>&& lastPixels) {
  const AnimHeader& header = file.header;
  if (!file.checked || header.framesStored + 1 != header.numFrames ||
      file.cells.size() != static_cast<size_t>(header.framesStored))
    return AssemblyError::kStateDamaged;

  // One frame at a time: read back, cut to the screen, coded, written,
  // released. Frames are read a few ahead of the one being written and coded
  // on worker threads; with one core the writer codes each straight into the
  // file. A cell found damaged on the way stops the stream;
  // so does an exception, which is passed on once the GIF's temporary file is
  // gone.
  auto read = [&](int index, GifFrame& frame) {
    const size_t i = static_cast<size_t>(index);
    if (i >= file.cells.size()) return CellToGifFrame(lastCell, std::move(lastPixels), header, frame);
    std::vector<uint8_t> pixels;
    return ReadCellPixels(file, i, pixels) == StateError::kNone &&
           CellToGifFrame(file.cells[i], std::move(pixels), header, frame);
  };
  auto cellAt = [&](int index) -> const CellRecord& {
    const size_t i = static_cast<size_t>(index);
    return i < file.cells.size() ? file.cells[i] : lastCell;
  };
  const FramesAheadLimits limits = AssemblyLimits(header, cellAt);
  std::optional<FramesAhead> ahead;
  if (limits.workers > 0) {
    auto prepare = [&](int index, GifFrame& frame) {
      const bool made = read(index, frame);
      if (made) ReserveGifFrameCode(frame);
      return made;
    };
    ahead.emplace(header.numFrames, prepare, [&](GifFrame& frame) { CodeGifFrameImage(frame, header.numCols); },
                  limits);
  }
  bool damaged = false;
  std::exception_ptr thrown;
  auto frameAt = [&](int index, GifFrame& frame) {
    try {
      const bool made = ahead ? ahead->Take(index, frame) : read(index, frame);
      if (!made) damaged = true;
      return made;
    } catch (...) {
      thrown = std::current_exception();
      return false;
    }
  };

  int loopCount = header.cycle != 0 ? header.numCycles : 0;
  const GifWriteError failure = WriteGifOutput(header.gifFileName, [&](FILE* out) {
    try {
      return WriteAnimGIF(out, frameAt, loopCount, header.numFrames, header.width, header.height,
                          header.globalColorTable, header.numCols, header.gifComment.c_str());
    } catch (...) {
      thrown = std::current_exception();
      return GifWriteError::Io;
    }
  });
  if (thrown) std::rethrow_exception(thrown);
  if (damaged) return AssemblyError::kStateDamaged;
  if (failure == GifWriteError::FileNotOpen) return AssemblyError::kGifNotOpen;
  if (failure != GifWriteError::None) return AssemblyError::kGifIo;
  // Only now that the GIF is in place does the animation go. A GIF given the
  // state file's own name has just taken its place: it stays.
  if (!SameFile(header.gifFileName, file.path)) DeleteStateFile(file);
  return AssemblyError::kNone;
}
