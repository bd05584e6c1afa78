// The values read from the two dialogs when OK is pressed, with the sentinels
// for blank and invalid numbers.
#pragma once

#include <cstdint>
#include <string>

#include "frame/Palette.h"

// The invalid value of a position field.
constexpr int32_t kInvalidPosition = -559038737;  // 0xDEADBEEF

struct StillSettings {
  std::string gifFileName;
  int32_t numFrames = 0;
  int32_t cycle = 0;
  int32_t skipSimilarLocals = 0;
  int32_t numCycles = 0;
  int32_t delay = 0;
  int32_t paletteStatus = 0;  // -2: a palette was named and its file not found
  int32_t transIdx = -1;
  int32_t remap = 0;
  int32_t maxColors = -1;
  std::string paletteName;
  NamedPalette paletteData{};
  int32_t sizeW = 0;
  int32_t sizeH = 0;
  std::string cellComment;
  std::string gifComment;
};

struct MotionSettings {
  int32_t autoCrop = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t expandAndStore = 0;
  int32_t delay = 0;
  int32_t maxColors = -1;
  int32_t disposeUnspecified = 0;
  int32_t dontDispose = 0;
  int32_t restoreBackground = 0;
  int32_t restorePrevious = 0;
  std::string comment;
};
