// How an action of the two plug-ins ended, and the one message it has for the
// user. Every message an action can give has its id here; the texts of the
// actions' own refusals are in Outcome.cpp, those of the state file and the
// GIF writer in their own tables. The plug-in shows the text in a message box
// and hands the outcome to the host's channel (pm/Outcome.h), so a host knows
// what happened without reading the text.
#pragma once

#include <cstdint>
#include <string>

#include "anim/StateFile.h"

enum class OutcomeKind : int32_t {
  kStored,     // the frame is stored: frame framesStored of numFrames
  kWritten,    // the last frame: the GIF is written
  kNotAdded,   // the frame changes nothing (fully cropped); the dialog closes
  kRefused,    // OK was refused; the dialog stays open with the user's entries
  kNotOpened,  // refused before the dialog opened
};

enum class ActionMessage : int32_t {
  kNone,
  // Add Still's checks, in their order.
  kGifFileNameInvalid,
  kDelayInvalid,
  kPaletteNotFound,
  kCyclesInvalid,
  kSizeInvalid,  // with the image's width and height
  kTransIdxWithoutPalette,
  kTransIdxInvalid,
  kMaxColorsInvalid,
  // Add Motion's.
  kPositionInvalid,
  kFullyCropped,
  // The state file (StateErrorText).
  kNoAnimation,
  kStateDamaged,
  kAllFramesAdded,  // with the frame count
  kOtherRevision,
  kAnimationChanged,
  kStateWriteFailed,
  // The GIF (GifWriteErrorText).
  kGifNotOpen,
  kGifIo,
  // Anything else: out of memory, or what went wrong, as its own text.
  kOutOfMemory,
  kOther,
};

struct ActionOutcome {
  OutcomeKind kind = OutcomeKind::kRefused;
  ActionMessage message = ActionMessage::kNone;
  std::string text;  // the message box's text, "" for none
  // The animation the outcome is about (kStored, kWritten, kNotAdded).
  std::string gifFileName;
  int32_t framesStored = 0;
  int32_t numFrames = 0;
};

// 1 when the dialog closes, 0 when it stays open: what an action returns.
int32_t DialogResult(const ActionOutcome& outcome);

// Refusals, each with its text.
ActionOutcome Refusal(ActionMessage message, int32_t a = 0, int32_t b = 0);
ActionOutcome StateRefusal(StateError error, int32_t numFrames);
