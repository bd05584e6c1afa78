// Which colour tables the finished GIF carries: one global table, and a
// local table only for a frame whose colours the global one lacks or whose
// image codes smaller with its own table (table bytes counted).
//
// The choice is made in passes over the frames, so that the frames need not
// all be in memory at once: their colours first (ColorsOf), which give the
// global tables worth trying (StartTallies); then every frame coded each way
// to count bytes (TallyFrame); then each frame coded once more the way the
// cheapest table chose (CodeFrame).
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/finish/GifRecords.h"

struct FinishedFrame {
  bool local = false;
  std::vector<uint32_t> localColors;  // when `local`; padded to 2^bits by the writer
  int transparent = -1;               // the index transparent pixels carry, -1 for none
  int codeSize = 2;                   // the LZW minimum code size
  std::vector<uint8_t> coded;         // the image's LZW sub-blocks (without the terminator)
};

// The colours a frame's opaque pixels show, in the order of their indices,
// each once, and the indices that show them.
struct FrameColors {
  std::vector<uint32_t> colors;
  std::vector<bool> usedIndex;  // 256 flags
  bool transparent = false;     // the frame names a transparent index
};

FrameColors ColorsOf(const GifRecordFrame& f);

struct GlobalTable {
  std::vector<uint32_t> colors;  // padded to 2^bits by the writer
  std::unordered_map<uint32_t, int> index;
  int bits = 1;
  int background = 0;  // index of the screen's background colour
};

// One global table tried: the bytes of the tables and images so far, and for
// each frame so far whether it goes on the global table.
struct TableTally {
  GlobalTable global;
  size_t bytes = 0;
  std::vector<bool> onGlobal;
};

// Entries a table of `count` colours is written with: 2^b, b in 1..8.
int TableBits(size_t count);

// The global tables worth trying for frames of these colours on this screen.
std::vector<TableTally> StartTallies(const std::vector<FrameColors>& colors, const GifRecords& screen);

// What one frame costs on every table tried: on a table of its own, and on
// each global table (SIZE_MAX where it cannot go on it). Frames are costed
// side by side, then added in order.
struct FrameCost {
  size_t local = 0;
  std::vector<size_t> onGlobal;
};
FrameCost CostOf(const GifRecordFrame& f, const std::vector<TableTally>& tallies);
void AddCost(const FrameCost& cost, std::vector<TableTally>& tallies);

// CostOf a way at a time, so that one frame's ways can be coded side by
// side. A way is the index of a tally (on its global table) or kOwnTable.
constexpr size_t kOwnTable = SIZE_MAX;
// The ways CostOf codes: none when no global table tried holds the frame (it
// costs the same on each); else its own table and each global table that
// holds it.
std::vector<size_t> WaysToCost(const GifRecordFrame& f, const FrameColors& fc, const std::vector<TableTally>& tallies);
// The frame coded that way; false when that global table cannot hold it.
bool CodeWay(const GifRecordFrame& f, const FrameColors& fc, const std::vector<TableTally>& tallies, size_t way,
             FinishedFrame& out);
// Whether the frame on its own table is written with the image it was read
// with, so that nothing need be coded.
bool OwnTableAsRead(const GifRecordFrame& f, const FrameColors& fc);
// What CostBytes of CodeWay would give, when it is known without coding: the
// frame written as read on its own table, or a frame our coder coded
// renumbered at its read code size on a global table. Nothing otherwise.
std::optional<size_t> BytesWithoutCoding(const GifRecordFrame& f, const FrameColors& fc,
                                         const std::vector<TableTally>& tallies, size_t way);
// The bytes the frame coded so adds to the GIF: its image, and its own table.
size_t CostBytes(const FinishedFrame& coded);
// A cost with no way coded yet (what a frame no global table holds costs),
// and one way's bytes put in it.
FrameCost NoCost(const std::vector<TableTally>& tallies);
void AddWay(size_t way, size_t bytes, FrameCost& cost);

// The next frame counted on every table tried.
void TallyFrame(const GifRecordFrame& f, std::vector<TableTally>& tallies);

// The tally of fewest bytes (the first such).
const TableTally& BestTally(const std::vector<TableTally>& tallies);

// The frame coded on `global` or on a table of its own; `fc` its ColorsOf.
FinishedFrame CodeFrame(const GifRecordFrame& f, const GlobalTable& global, bool onGlobal);
FinishedFrame CodeFrame(const GifRecordFrame& f, const FrameColors& fc, const GlobalTable& global, bool onGlobal);

// The bytes of the frame's image and table on a table of its own.
size_t LocalBytes(const GifRecordFrame& f);
