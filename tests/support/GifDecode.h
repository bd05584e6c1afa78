// What a real decoder (giflib) reads back from a GIF we wrote, the frames
// composed as a viewer shows them, and helpers to capture bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A composed pixel that no frame has painted (or that a disposal cleared).
constexpr uint32_t kNoPixel = 0xFF000000u;

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int localColors = 0;  // 0 when the frame has no local table
  std::vector<uint8_t> localTable;  // r, g, b per entry
  std::vector<uint8_t> colors;      // the table the frame uses, local or global, r, g, b per entry
  std::vector<uint8_t> pixels;      // indices, top row first
  bool hasGce = false;
  int delay = 0, disposal = 0, transparent = -1;  // delay in hundredths; transparent -1: none
  std::vector<std::string> comments;  // comment extensions just before this frame
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0, background = 0, colorResolution = 0;
  int globalColors = 0;
  bool globalSorted = false;
  std::vector<uint8_t> globalTable;
  int loopCount = -1;  // NETSCAPE2.0 repeat count, -1 when there is no block
  std::vector<DecodedFrame> frames;
  std::vector<std::vector<uint32_t>> composed;  // 0xRRGGBB per screen pixel after each frame
};

DecodedGif DecodeGif(const std::vector<uint8_t>& bytes);
DecodedGif DecodeGifFile(const std::string& path);

// Runs `write` on a temporary stream and returns everything it wrote.
std::vector<uint8_t> CaptureStream(const std::function<void(FILE*)>& write);

// A one-image GIF around LZW data (code size byte and terminator added).
std::vector<uint8_t> WrapImageData(int width, int height, int codeSize, const std::vector<uint8_t>& lzwData);
