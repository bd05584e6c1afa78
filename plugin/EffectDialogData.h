// The plug-in's own record: made once at registration, handed to the host in
// PluginInfo and back in every EffectRequest; it keeps the user's last entries
// for as long as the plug-in is loaded. One layout per plug-in: agstill's
// StillDialogData, agmotion's MotionDialogData.
#pragma once

#include <cstdint>
#include <string>

#include "anim/StateFile.h"
#include "pm/pm.h"

struct StillDialogData {
  HWND hwndDialog = NULLHANDLE;
  std::string gifFileName;
  int32_t numFrames = 3;
  int32_t cycle = 1;
  int32_t skipSimilarLocals = 1;
  int32_t delay = 1000;
  int32_t numCycles = -1;
  std::string paletteName;  // at most 63 characters
  int32_t transIdx = -1;
  int32_t maxColors = -1;
  int32_t remap = 0;
  int32_t sizeW = 0;
  int32_t sizeH = 0;
  std::string cellComment;
  std::string gifComment;
  StateFileAccess stateFile = DefaultStateFileAccess();  // where the animation is kept
};

struct MotionDialogData {
  HWND hwndDialog = NULLHANDLE;
  int32_t autoCrop = 1;
  int32_t x = 0;
  int32_t y = 0;
  int32_t delay = 1000;
  int32_t maxColors = -1;
  int32_t expandAndStore = 0;
  int32_t disposeUnspecified = 0;
  int32_t dontDispose = 1;
  int32_t restoreBackground = 0;
  int32_t restorePrevious = 0;
  std::string comment;
  StateFileAccess stateFile = DefaultStateFileAccess();  // where the animation is kept
  AnimationSeen animationAtStart;                        // what the dialog opened over
};
