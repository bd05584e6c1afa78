// The animation state file KVTAGIF1.DAT in the current directory: the header,
// frame 1 in 24 bits, then one cell record and its 8-bit pixels per frame stored.
// Integers are 32-bit signed little-endian; texts are NUL-terminated in
// zero-padded fields; every byte not named is zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

struct StoredCell {
  CellRecord record;
  std::vector<uint8_t> pixels;  // w * h
};

struct StateFile {
  AnimHeader header;
  std::vector<uint8_t> firstFrame24;  // red, green, blue, top row first
  std::vector<StoredCell> cells;
};

enum StateStatus {
  STATE_OK,
  STATE_MISSING,       // the file cannot be opened for reading
  STATE_DAMAGED,       // too short for what it says, or counts and sizes out of range
  STATE_WRITE_FAILED,  // a write did not complete; the old file is kept
};

extern const char* const kStateDamagedMessage;
extern const char* const kStateWriteFailedMessage;

// The on-disk form of the records, field by field.
std::array<uint8_t, kAnimHeaderSize> EncodeAnimHeader(const AnimHeader& header);
AnimHeader DecodeAnimHeader(const uint8_t* bytes);
std::array<uint8_t, kCellRecordSize> EncodeCellRecord(const CellRecord& record);
CellRecord DecodeCellRecord(const uint8_t* bytes);

// Create: header, frame 1 (red first) and frame 1's cell, written under a
// temporary name and renamed over the state file only when complete.
StateStatus CreateStateFile(const AnimHeader& header, const uint8_t* firstFrame24, const CellRecord& cell,
                            const uint8_t* cellPixels);

// Reads the header: STATE_MISSING, STATE_DAMAGED when shorter than a header, else STATE_OK.
StateStatus ReadStateHeader(AnimHeader& header);

// The remaining damage tests on a file whose header has been read: counts in
// range, frame 1 and every stored cell present in full with sane sizes.
StateStatus CheckStateFile(const AnimHeader& header);

// Frame 1's 24-bit pixels (after a successful check).
StateStatus ReadFirstFrame(const AnimHeader& header, std::vector<uint8_t>& firstFrame24);

// The records of every stored cell, frame 1 first, without their pixels.
StateStatus ReadCellRecords(const AnimHeader& header, std::vector<CellRecord>& records);

// What an append replaced, so that it can be undone.
struct AppendUndo {
  int64_t oldLength = 0;
  AnimHeader oldHeader;
};

// Append: reads the header afresh, writes the cell at the end, flushes, then
// rewrites the header with framesStored + 1. A failed write cuts the file back.
// `header` receives the header as written.
StateStatus AppendCell(const CellRecord& cell, const uint8_t* cellPixels, AnimHeader& header, AppendUndo& undo);

// Puts the file back as it was before an append.
StateStatus UndoAppend(const AppendUndo& undo);

// Reads the whole file, checking every size before it allocates from it.
StateStatus ReadStateFile(StateFile& file);

// Removes the state file (a missing file is not an error).
void DeleteStateFile();

// Fault injection for tests: when set, called before each write of n bytes to a
// state file; returning less than n makes the write stop after that many bytes.
using StateWriteHook = size_t (*)(size_t n);
void SetStateWriteHook(StateWriteHook hook);
