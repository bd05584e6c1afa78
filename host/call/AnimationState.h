// What the host can tell of the animation in progress from the state file's
// header, without the plug-ins' code.
#pragma once

#include <optional>
#include <string>

// The animation in progress in the state folder, as its header tells it.
struct AnimationState {
  std::string gifFileName;
  int framesStored = 0;
  int numFrames = 0;
};

// Read without a lock and without waiting: anything but a plain file with a
// whole header is no animation.
std::optional<AnimationState> AnimationInProgress();
