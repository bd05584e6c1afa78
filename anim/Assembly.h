// The assembly of the finished animation: the stored cells and the last one,
// streamed into the GIF file one frame at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "anim/StateFile.h"
#include "gif/GifWriter.h"

// One frame for the writer, cut to its overlap with the logical screen so that
// every position in the file is inside the screen; the pixels are moved in, or
// cut into a new buffer. False when nothing of the cell is on the screen or its
// pixels do not fit the table it uses.
bool CellToGifFrame(const CellRecord& cell, std::vector<uint8_t>&& pixels, const AnimHeader& header, GifFrame& frame);

// What stopped an assembly; AssemblyErrorText gives the text shown for each.
enum class AssemblyError {
  kNone,
  kStateDamaged,  // a stored cell or the header does not hold together
  kGifNotOpen,    // the GIF's file could not be opened for writing
  kGifIo,         // writing, syncing or renaming the GIF failed
};
const char* AssemblyErrorText(AssemblyError error);

// Writes the GIF named in the header from the checked file's stored cells and
// `lastCell`, the one that completes the animation, which is not stored; then
// removes the state file. On any error the state file is as it was.
// Exceptions (allocation failures) pass through, with the GIF's temporary file
// removed and the state file untouched.
AssemblyError AssembleAnimation(StateFile& file, const CellRecord& lastCell, std::vector<uint8_t>&& lastPixels);
