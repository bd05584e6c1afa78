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

// The question before Add Still replaces `animation`, and the note when it
// replaced one without asking.
std::string ReplaceQuestion(const AnimationState& animation);
std::string ReplacedNote(const AnimationState& animation);
