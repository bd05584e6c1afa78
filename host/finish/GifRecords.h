// A GIF as the finisher holds it between reading and writing: the screen, the
// blocks in their order, and each frame's pixels with the table they index.
// Joining runs works on these records, a run at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An extension other than the graphic control: its label and its data
// sub-blocks, kept byte for byte (comments, the looping block, any other).
struct GifExtension {
  int label = 0;
  std::vector<std::vector<uint8_t>> subBlocks;
};

struct GifRecordFrame {
  std::vector<GifExtension> before;  // the extensions just before the frame, in order
  bool hasControl = false;
  uint8_t controlFlags = 0;    // the graphic control's packed byte: disposal, user input, transparency
  uint16_t delay = 0;          // hundredths of a second, as stored
  int transparent = -1;        // index into `colors`, -1 for none
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> colors;  // the table the frame's indices refer to, 0xRRGGBB
  std::vector<uint8_t> pixels;   // width * height indices, top row first; empty while `undecoded`
  // A large frame of our own coder is read without its pixels, which only
  // painting and coding it again need (PixelsOf decodes them): the indices
  // its pixels use (256 flags) come from its codes.
  bool undecoded = false;
  std::vector<bool> usedIndex;
  // The image as read, for a frame that is written again on the same table
  // with the same pixels: its LZW minimum code size and sub-blocks (without
  // the terminator); empty when not kept. `asRead` is cleared by any step
  // that changes the pixels.
  int readCodeSize = 0;
  std::vector<uint8_t> readCoded;
  bool asRead = true;
  // The image was coded by our own LZW coder (gif/Lzw.h, the plug-ins'). A
  // greedy LZW's codes do not depend on which index stands for which colour,
  // so the image with its indices renumbered one to one, at the same code
  // size, codes to as many bytes as it was read with: costing it needs no
  // coding, and on a table of its own it is written as read.
  bool readByOwnCoder = false;
};

inline size_t PixelCount(const GifRecordFrame& f) { return size_t(f.width) * size_t(f.height); }

struct GifRecords {
  int width = 0, height = 0;
  int colorResolution = 8;   // bits per primary, as the screen descriptor says
  int aspect = 0;            // the screen descriptor's aspect byte
  bool hasBackground = false;  // a global table held the background index
  uint32_t background = 0;     // its colour
  std::vector<GifRecordFrame> frames;
  std::vector<GifExtension> after;  // extensions after the last frame
};
