// The host's own notes around what the plug-ins say: what a message means for
// the command line that led to it, and what a call did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/call/AnimationState.h"
#include "host/call/Effect.h"
#include "host/call/FieldScript.h"


// Notes that tell why the plug-in's actions were refused as they were, for
// the `command` (still, motion, build) with `fields`; one line each, without
// the "agif: " prefix.
std::vector<std::string> MessageHints(const std::vector<ReportedAction>& actions, const std::string& command,
                                      const FieldOptions& fields);

// After a successful call: "frame k of n stored", or, when k is n, that the
// GIF was written; `stored` is what the call stored, as its last action reported.
std::string StoredNote(const std::optional<AnimationState>& stored);

// "the animation in progress (NAME, k of n frames stored) was replaced".
std::string ReplacedNote(const AnimationState& replaced);
