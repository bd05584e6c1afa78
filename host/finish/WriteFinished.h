// The finished GIF's bytes, written a part at a time so that frames can be
// coded and written one run after another: the screen and global table, each
// frame's blocks and image as the table choice coded it, extensions that
// belong to no frame, the trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/finish/GifRecords.h"
#include "host/finish/TableChoice.h"

void WriteHead(const GifRecords& screen, const GlobalTable& global, std::vector<uint8_t>& out);
void WriteFrame(const GifRecordFrame& f, const FinishedFrame& finished, std::vector<uint8_t>& out);
void WriteExtensions(const std::vector<GifExtension>& extensions, std::vector<uint8_t>& out);
void WriteTrailer(std::vector<uint8_t>& out);
constexpr size_t kTrailerBytes = 1;

// The bytes WriteFrame and WriteExtensions would write, without writing
// them: a GIF that would be no smaller need not be written.
size_t FrameBytes(const GifRecordFrame& f, const FinishedFrame& finished);
// The same from the frame's CostBytes, before it is coded.
size_t FrameBytesOfCost(const GifRecordFrame& f, size_t cost);
size_t ExtensionsBytes(const std::vector<GifExtension>& extensions);
