// The two actions that run when the dialog's OK button is pressed, on the
// settings read from it and the host's request. Each returns its outcome;
// showing its message is the dialog's (plugin/), and so is telling the host.
#pragma once

#include "anim/Outcome.h"
#include "anim/Settings.h"
#include "plugin/PluginApi.h"

ActionOutcome ApplyAGIF1(const StillSettings& settings, const EffectRequest* request);  // Add Still
ActionOutcome ApplyAGIF2(const MotionSettings& settings, const EffectRequest* request);  // Add Motion
