/*
 * Builds the outcome an action returns when it refuses, and turns an outcome into the action's
 * return code. Both builders start from a default ActionOutcome, whose kind is already kRefused,
 * and fill in only the message id and its text. A caller that refuses before its dialog opens has
 * to set kNotOpened itself.
 */
#include "anim/Outcome.h"

#include <cstdio>

namespace {

struct MessageRow {
  ActionMessage id;
  // Each row is formatted with the same two ints, so a text may hold at most two %d, and a literal
  // percent sign must be doubled.
  const char* text;  // a printf format for the messages with numbers
};

// The actions' own refusals.
constexpr MessageRow kMessages[] = {
    {ActionMessage::kGifFileNameInvalid, "GIF File name invalid."},
    {ActionMessage::kDelayInvalid, "Delay value is invalid;\nEnter 0..655350 milliseconds.\n(saved in 10 ms increments)"},
    {ActionMessage::kPaletteNotFound, "Palette not found;\nEnter a valid palette name."},
    {ActionMessage::kCyclesInvalid, "Number of Cycles value is invalid;\nEnter a number in 1..65535 or -1\nto loop forever."},
    {ActionMessage::kSizeInvalid, "Size values invalid;\nShould be 1..%d and 1..%d\nor be left blank."},
    {ActionMessage::kTransIdxWithoutPalette, "Transparent index specified\nwithout a palette name."},
    {ActionMessage::kTransIdxInvalid, "Transparent index invalid;\nEnter 0..199 or leave blank."},
    {ActionMessage::kMaxColorsInvalid, "Max Colors invalid;\nEnter 4..256 or leave blank."},
    {ActionMessage::kPositionInvalid,
     "Subimage position value(s) are invalid;\nEnter valid numbers or 0.\n(Values will be cropped at image edges)"},
    {ActionMessage::kFullyCropped, "Subimage is fully cropped;\nIt was not added."},
    {ActionMessage::kOutOfMemory, "Not enough memory for this image."},
};

}  // namespace

// kNotOpened gives 0 just as kRefused does, so only the kind tells them apart.
int32_t DialogResult(const ActionOutcome& outcome) {
  return outcome.kind == OutcomeKind::kStored || outcome.kind == OutcomeKind::kWritten ||
                 outcome.kind == OutcomeKind::kNotAdded
             ? 1
             : 0;
}

ActionOutcome Refusal(ActionMessage message, int32_t a, int32_t b) {
  ActionOutcome outcome;
  outcome.message = message;
  // An id without a row, such as kGifIo, keeps its message but leaves the text empty.
  for (const MessageRow& row : kMessages) {
    if (row.id != message) continue;
    // Every message goes through a 256-character buffer, as a message box's text.
    char text[256];
    // kSizeInvalid with 640 and 480 reads "1..640 and 1..480"; texts without %d ignore both
    // numbers.
    snprintf(text, sizeof text, row.text, static_cast<int>(a), static_cast<int>(b));
    outcome.text = text;
  }
  return outcome;
}

ActionOutcome StateRefusal(StateError error, int32_t numFrames) {
  ActionOutcome outcome;
  switch (error) {
    // Still of kind kRefused, with no message or text.
    case StateError::kNone: return outcome;
    case StateError::kMissing: outcome.message = ActionMessage::kNoAnimation; break;
    case StateError::kDamaged: outcome.message = ActionMessage::kStateDamaged; break;
    case StateError::kComplete: outcome.message = ActionMessage::kAllFramesAdded; break;
    case StateError::kOtherRevision: outcome.message = ActionMessage::kOtherRevision; break;
    case StateError::kChanged: outcome.message = ActionMessage::kAnimationChanged; break;
    case StateError::kWriteFailed: outcome.message = ActionMessage::kStateWriteFailed; break;
  }
  // The count matters only for kComplete: 5 gives "all 5 frames", 2 gives "both frames".
  outcome.text = StateErrorText(error, numFrames);
  return outcome;
}
