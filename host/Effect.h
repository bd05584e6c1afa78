// One use of a plug-in's effect: the request built from the picture, the
// scripted user, the call, and what came of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/ImageFile.h"
#include "host/PluginLoader.h"
#include "pm/ScriptedFrontEnd.h"

// Where the picture sits in the host's document.
struct HostPlacement {
  uint8_t transparentColor[3] = {255, 0, 255};  // red, green, blue
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  std::optional<int32_t> baseHeight;  // unset: the picture's own height
};

struct EffectOutcome {
  int32_t result = 0;                 // what PluginEntryPoint returned
  std::vector<std::string> messages;  // the message boxes shown, in order
  size_t dialogs = 0;                 // dialogs that ran
  std::string diagnostics;            // what the plug-in wrote on standard error meanwhile
  std::vector<std::string> notes;     // fields that the dialog cut at its text limit
};

// The request the host hands to PluginEntryPoint for `picture`.
EffectRequest BuildEffectRequest(const LoadedPlugin& plugin, const HostPicture& picture,
                                 const HostPlacement& placement, uint32_t progressContext);

// Installs `script` in the scripted front end and calls the plug-in's entry.
EffectOutcome RunEffect(const LoadedPlugin& plugin, const HostPicture& picture, const HostPlacement& placement,
                        const std::vector<PmScriptAction>& script, uint32_t progressContext);
