// Writing an animated GIF89a stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "frame/ColorTable.h"

struct GifFrameImage {
  std::vector<uint8_t> pixels;  // w * h indices, rows top to bottom
  ColorTable colorTable{};      // read only when the frame's hasRgb is non-zero
  int32_t w = 0, h = 0;
};

struct GifFrame {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t hasRgb = 0;       // non-zero: a local colour table from the image
  GifFrameImage image;
  std::string comment;      // empty writes no comment extension
  int32_t delay = 0;        // milliseconds
  int32_t numCols = 0;      // sizes the local table
  int32_t transIdx = -1;    // transparent index, -1 for none
  int32_t disposal = 0;     // 0..3
};

// Writes value & 0xFF, then (value >> 8) & 0xFF.
void PutWordLE(int value, FILE* stream);

// Returns nullptr on success, else "Could not open file for writing" (null
// stream) or "File i/o error". The stream is flushed but not closed.
const char* WriteAnimGIF(FILE* file, const GifFrame* frames, int loopCount, int numFrames, int width, int height,
                         const ColorTable& globalColorTable, int numCols, const char* gifComment);

// The same stream with its frames made one at a time, so that only one
// frame's pixels need be in memory: `frameAt(i, frame)` fills frame i (frame 0
// is asked for first, before the screen descriptor) and returns false to stop;
// the writer then returns "File i/o error". Each frame is released before the
// next is asked for.
using GifFrameSource = std::function<bool(int index, GifFrame& frame)>;
const char* WriteAnimGIF(FILE* file, const GifFrameSource& frameAt, int loopCount, int numFrames, int width,
                         int height, const ColorTable& globalColorTable, int numCols, const char* gifComment);
