// The animation state file KVTAGIF1.DAT: the header, frame 1 in 24 bits, then
// one cell record and its 8-bit pixels per frame stored. Integers are 32-bit
// signed little-endian; texts are NUL-terminated in zero-padded fields; every
// byte not named is zero.
//
// A call reaches the file through one StateFile handle: opened once from a
// folder, checked once, and holding an exclusive lock on the file for as long
// as the handle lives, so two calls on one folder take turns.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/ColorTable.h"
#include "frame/Palette.h"

constexpr size_t kAnimHeaderSize = 3540;
constexpr size_t kCellRecordSize = 1376;
constexpr int32_t kStateRevision = 2;
constexpr const char* kStateFileName = "KVTAGIF1.DAT";
constexpr size_t kMaxStoredText = 511;  // file name and comments
constexpr size_t kMaxPaletteName = 63;
// Where a host that keeps its animation apart from the user's folder puts it
// (agif build), as a full path; unset, the state file is in the current folder.
constexpr const char* kStateFolderSetting = "AGIF_STATE_DIR";

struct AnimHeader {
  std::string gifFileName;
  int32_t revision = kStateRevision;
  int32_t numFrames = 0;
  int32_t framesStored = 0;
  int32_t cycle = 0;
  int32_t skipSimilarLocals = 0;
  int32_t numCycles = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t numCols = 0;
  int32_t sizeW = 0;
  int32_t sizeH = 0;
  std::string paletteName;
  NamedPalette paletteData{};
  int32_t transIdx = -1;
  int32_t maxColors = -1;
  int32_t remap = 0;
  ColorTable globalColorTable{};
  ColorTable paletteTable{};
  std::string gifComment;
};

struct CellRecord {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t numCols = 0;
  int32_t hasRgb = 0;
  int32_t delay = 0;
  int32_t transparent = 0;
  int32_t disposal = 0;
  ColorTable colorTable{};
  std::string comment;
};

// What can go wrong at the state file, each with one text (StateErrorText).
enum class StateError {
  kNone,
  kMissing,        // no file that can be opened for reading
  kDamaged,        // too short for what it says, counts or sizes out of range, not a state file
  kComplete,       // every frame is stored
  kOtherRevision,  // written by another revision of the plug-ins
  kChanged,        // another call replaced or finished the animation since the dialog opened
  kWriteFailed,    // a write did not complete; the old file is kept
};

// The exact text the user is shown; kComplete names the frame count.
std::string StateErrorText(StateError error, int32_t numFrames = 0);

extern const char* const kStateDamagedMessage;
extern const char* const kStateWriteFailedMessage;

// Fault injection for tests: called before each write of n bytes to a state
// file; returning less than n makes the write stop after that many bytes.
using StateWriteHook = std::function<size_t(size_t n)>;

// Where the state file is and how it is written.
struct StateFileAccess {
  std::string folder = ".";
  StateWriteHook writeHook;
};

// The folder of kStateFolderSetting when it is a full path, else the current one.
StateFileAccess DefaultStateFileAccess();

// An open, locked state file. Move-only; closing it releases the lock.
struct StateFile {
  StateFile() = default;
  StateFile(StateFile&& other) noexcept;
  StateFile& operator=(StateFile&& other) noexcept;
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  ~StateFile();

  StateFileAccess access;
  std::string path;
  int fd = -1;
  bool writable = false;
  dev_t device = 0;
  ino_t inode = 0;
  AnimHeader header;
  // Filled by CheckStateFile: every stored cell's record and where its pixels start.
  bool checked = false;
  std::vector<CellRecord> cells;
  std::vector<int64_t> pixelOffsets;
  int64_t dataEnd = 0;  // just past the last stored cell
};

// The on-disk form of the records, field by field.
std::array<uint8_t, kAnimHeaderSize> EncodeAnimHeader(const AnimHeader& header);
AnimHeader DecodeAnimHeader(const uint8_t* bytes);
std::array<uint8_t, kCellRecordSize> EncodeCellRecord(const CellRecord& record);
CellRecord DecodeCellRecord(const uint8_t* bytes);

// Opens and locks the state file of `access.folder` and reads its header:
// kMissing, kDamaged when shorter than a header, else kNone.
StateError OpenStateFile(StateFile& file, const StateFileAccess& access);

// The opening checks, in this order: the counts in range (kDamaged); for a
// file of this revision, its signatures and every stored cell present in full
// with sane sizes (kDamaged); all frames stored (kComplete); another revision
// (kOtherRevision). A damaged file is told as damaged before anything else.
StateError CheckStateFile(StateFile& file);

// Frame 1's 24-bit pixels (after a successful check).
StateError ReadFirstFrame(const StateFile& file, std::vector<uint8_t>& firstFrame24);

// The pixels of stored cell `index` (after a successful check).
StateError ReadCellPixels(const StateFile& file, size_t index, std::vector<uint8_t>& pixels);

// Appends a cell to a checked file: writes it after the last stored one,
// flushes, then rewrites the header with framesStored + 1. A failed write
// cuts the file back and restores its header.
StateError AppendCell(StateFile& file, const CellRecord& cell, const uint8_t* cellPixels);

// Create: header, frame 1 (red first) and frame 1's cell, written under a
// temporary name and renamed over the state file only when complete. The old
// file, if any, is locked meanwhile; temporary files that killed creates left
// behind are removed.
StateError CreateStateFile(const StateFileAccess& access, const AnimHeader& header, const uint8_t* firstFrame24,
                           const CellRecord& cell, const uint8_t* cellPixels);

// Removes the open state file (while it is still locked).
void DeleteStateFile(StateFile& file);

// Removes the state file of `access.folder`, waiting for a call that holds it
// (a missing file is not an error).
void RemoveStateFile(const StateFileAccess& access);

// What the Add Motion dialog saw when it opened, to tell at "~Add" whether the
// file is still that animation: the same file with the same header but for
// the count of stored frames.
struct AnimationSeen {
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  AnimHeader header;
};
AnimationSeen SeenAnimation(const StateFile& file);
bool IsAnimationSeen(const AnimationSeen& seen, const StateFile& file);

// The whole file in memory, for tests and tools: read through a handle,
// checking every size before it allocates from it.
struct StoredCell {
  CellRecord record;
  std::vector<uint8_t> pixels;  // w * h
};
struct StateContents {
  AnimHeader header;
  std::vector<uint8_t> firstFrame24;  // red, green, blue, top row first
  std::vector<StoredCell> cells;
};
StateError ReadStateContents(StateContents& contents, const StateFileAccess& access = {});
