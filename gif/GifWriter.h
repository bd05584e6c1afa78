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
  ColorTable colorTable{};      // read only when the frame has a local table
  int32_t w = 0, h = 0;
};

struct GifFrame {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool hasLocalTable = false;  // a local colour table from the image; else the global one
  GifFrameImage image;
  std::string comment;      // empty writes no comment extension
  int32_t delay = 0;        // milliseconds
  int32_t localColors = 0;  // colours the local table holds; sizes it
  int32_t transIdx = -1;    // transparent index, -1 for none
  int32_t disposal = 0;     // 0..3
  // The image's LZW sub-blocks made ahead by CodeGifFrameImage; the writer
  // then copies them out and does not read `image.pixels`.
  bool coded = false;
  std::vector<uint8_t> codedImage;
};

// Room in `codedImage` for the code stream of an image of `pixels` pixels, so
// that coding it later allocates nothing (and can run on any thread while the
// memory comes from the caller's): a byte a pixel, which only images close to
// noise outgrow (their buffer then grows as it fills).
size_t GifFrameCodeRoom(size_t pixels);
void ReserveGifFrameCode(GifFrame& frame);
// Codes the frame's image as the writer would for a stream whose global table
// holds `globalColors` colours, and releases its pixels. Frames are
// independent, so this can run on any thread ahead of the writer.
void CodeGifFrameImage(GifFrame& frame, int globalColors);

// Writes value & 0xFF, then (value >> 8) & 0xFF.
void PutWordLE(int value, FILE* stream);

enum class GifWriteError {
  None,
  FileNotOpen,  // the stream was null; nothing was written
  Io,           // the stream's error indicator was set after the last byte
};

// The text the user is shown for each result ("" for None).
const char* GifWriteErrorText(GifWriteError error);

// `globalColors` is the number of colours the global table holds (0..256).
// Writes one diagnostic line to standard error on every call. The stream is
// flushed but not closed.
GifWriteError WriteAnimGIF(FILE* file, const GifFrame* frames, int loopCount, int numFrames, int width, int height,
                           const ColorTable& globalColorTable, int globalColors, const char* gifComment);

// The same stream with its frames made one at a time, so that only one
// frame's pixels need be in memory: `frameAt(i, frame)` fills frame i (frame 0
// is asked for first, before the screen descriptor) and returns false to stop,
// with GifWriteError::Io. Each frame is released before the next is asked for.
using GifFrameSource = std::function<bool(int index, GifFrame& frame)>;
GifWriteError WriteAnimGIF(FILE* file, const GifFrameSource& frameAt, int loopCount, int numFrames, int width,
                           int height, const ColorTable& globalColorTable, int globalColors, const char* gifComment);
