// A GIF read by giflib into the finisher's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/finish/GifRecords.h"

enum class GifReadResult {
  Read,
  Kept,        // a valid GIF the finisher leaves as it is (interlaced, no frames, no table)
  Unreadable,  // giflib refused it; `error` says why
};

GifReadResult ReadGifRecords(const std::vector<uint8_t>& in, GifRecords& records, std::string& error);

// The same, each frame decoded on its own by `forEach` (side by side where
// it can): the file is cut into one small GIF a frame (the header, the
// screen, the global table, the frame's blocks), which giflib reads. A file
// whose blocks cannot be told apart is read whole, as ReadGifRecords reads it.
// A frame of more than `decodeAtMost` pixels is read without decoding them
// when its codes tell which indices it uses (UsedIndicesOf), as for a GIF our
// own coder wrote: `undecoded`, its data kept.
using ForEachIndex = std::function<void(size_t count, const std::function<void(size_t)>& task)>;
GifReadResult ReadGifRecordsSideBySide(const std::vector<uint8_t>& in, GifRecords& records, std::string& error,
                                       const ForEachIndex& forEach, size_t decodeAtMost = SIZE_MAX);

// The frame's pixels: its own, or decoded into `decoded` from its data when
// it was read `undecoded`. Throws std::runtime_error when giflib cannot
// decode data whose codes were read before (only when memory runs short).
const std::vector<uint8_t>& PixelsOf(const GifRecordFrame& f, std::vector<uint8_t>& decoded);
// The same, kept in the frame.
void DecodePixels(GifRecordFrame& f);
