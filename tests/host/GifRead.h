// What a real decoder (giflib) makes of a GIF file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = -1;             // hundredths of a second, -1 without a graphic control block
  int transparentIndex = -1;  // -1: none
  int disposal = 0;
  bool localColorMap = false;
  std::vector<uint8_t> pixels;  // indices, top row first
  std::vector<uint8_t> colors;  // the frame's colour map, red, green, blue
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  int loopCount = -1;  // the NETSCAPE2.0 repeat count, -1 without the block
  std::vector<DecodedFrame> frames;
};

DecodedGif DecodeGifFile(const std::string& path);

// What a viewer shows after each frame: red, green, blue, alpha (0 where
// nothing has been drawn), top row first, screen-sized. Disposal 2 clears the
// frame's rectangle and 3 restores what was there before it, once the frame
// has been shown.
std::vector<std::vector<uint8_t>> CompositeFrames(const DecodedGif& gif);
