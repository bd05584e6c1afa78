// What the bridge tells the person around a call: where the call left the
// animation (GIMP's status bar), and what Add Still is about to replace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/call/Effect.h"

// "12.3 KB": a file's size as people read it.
std::string SizeText(uint64_t bytes);

// "Frame K of N stored" or "Wrote FILE (N frames, SIZE)" after the call's last
// action; nullopt when it stored nothing.
std::optional<std::string> OutcomeText(const EffectOutcome& outcome);

// The logical screen of the animation in progress (frame 1's size), from its
// state file's header; nullopt when there is none.
struct Screen {
  int width = 0;
  int height = 0;
};
std::optional<Screen> AnimationScreen();

// Where a frame lies: the layer GIMP names, the cell's place and size.
struct FramePlace {
  std::string layer;  // "Layer \"NAME\""
  long long x = 0, y = 0;
  int width = 0, height = 0;
};

// What to tell when no pixel of the frame is on `screen`, in GIMP's words
// (the plug-in says only that the frame was fully cropped); nullopt when some are.
std::optional<std::string> OutsideNote(const FramePlace& frame, const Screen& screen);

// The question before Add Still replaces `animation`, and the note when it
// replaced one without asking.
std::string ReplaceQuestion(const AnimationState& animation);
std::string ReplacedMessage(const AnimationState& animation);
