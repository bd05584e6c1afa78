// The maker: which holes of a cell are better filled with the colour the
// viewer shows there. A hole and a pixel of the shown colour look the same,
// but they code differently: holes scattered among drawn pixels break the
// LZW coder's strings, while a shown colour that nothing else in the cell has
// can make its colour table larger, and a cell of exactly frame 1's colours
// needs no table at all. The plug-in's bytes for the cell are counted for a
// few ways of filling, and the smallest is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/call/HostPicture.h"
#include "host/prep/Optimize.h"

// What the plug-in's Add Still made of frame 1, as far as a cell's bytes
// depend on it: frame 1's colours when it kept them exactly, sorted, and the
// code size of the global table they make.
struct FrameOneTable {
  bool shared = false;  // a cell of exactly these colours takes the global table
  std::vector<uint32_t> colors;  // 0xRRGGBB, ascending
  int codeSize = 8;
};

// `picture` (frame 1 as handed to Add Still) with its holes; `shareSame` as
// the Skip similar locals box is set.
FrameOneTable FrameOneTableOf(const HostPicture& picture, bool holes, int maxColors, bool shareSame);

// The bytes the plug-in writes for a cell of these pixels (0xRRGGBB, top row
// first, kCellHole for a hole): its local colour table, if any, and its coded
// pixels. SIZE_MAX when its colours do not fit what the plug-in keeps exactly.
constexpr uint32_t kCellHole = 0xFFFFFFFFu;
size_t CellBytes(const std::vector<uint32_t>& pixels, const FrameOneTable& first, int maxColors);

// False when `cell` is too large for the ways to be tried (FillHoles leaves it).
bool FillMayPay(const HostPicture& cell);

// Fills those holes of `cell` (placed at `rect` on `shown`) that make the
// plug-in's bytes smallest with what `shown` has there. The picture stays the
// same. `order` is the cell's place in the build, for the workers.
void FillHoles(const ViewerScreen& shown, HostPicture& cell, const ScreenRect& rect, const FrameOneTable& first,
               int maxColors, uint64_t order);
