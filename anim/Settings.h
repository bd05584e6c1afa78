// What the two actions act on: the values read from their dialogs when OK is
// pressed, and where the animation is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "anim/StateFile.h"
#include "frame/Palette.h"

// A number field as read: the number typed, or the field's blank value when
// it was left empty; nothing when the entry is invalid. The action decides
// what to refuse.
using NumberEntry = std::optional<int32_t>;

struct StillSettings {
  std::string gifFileName;
  int32_t numFrames = 0;
  int32_t cycle = 0;
  int32_t skipSimilarLocals = 0;
  NumberEntry numCycles = 0;  // -1 loops for ever
  NumberEntry delay = 0;
  bool paletteMissing = false;  // a palette was named and its file not found
  NumberEntry transIdx = -1;    // -1: blank
  int32_t remap = 0;
  NumberEntry maxColors = -1;   // -1: blank
  std::string paletteName;
  NamedPalette paletteData{};
  NumberEntry sizeW = 0;  // 0: blank
  NumberEntry sizeH = 0;
  std::string cellComment;
  std::string gifComment;
  StateFileAccess stateFile;
};

struct MotionSettings {
  int32_t autoCrop = 0;
  NumberEntry x = 0;
  NumberEntry y = 0;
  int32_t expandAndStore = 0;
  NumberEntry delay = 0;
  NumberEntry maxColors = -1;  // -1: blank
  int32_t disposeUnspecified = 0;
  int32_t dontDispose = 0;
  int32_t restoreBackground = 0;
  int32_t restorePrevious = 0;
  std::string comment;
  StateFileAccess stateFile;
  AnimationSeen animationAtStart;  // what the dialog opened over: "~Add" appends only to that one
};
