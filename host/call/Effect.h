// One use of a plug-in's effect: the request built from the picture, the
// scripted user, the call, and what came of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anim/Outcome.h"
#include "host/call/AnimationState.h"
#include "host/call/HostPicture.h"
#include "host/call/PluginLoader.h"
#include "pm/ScriptedFrontEnd.h"

// Where the picture sits in the host's document.
struct HostPlacement {
  uint8_t transparentColor[3] = {255, 0, 255};  // red, green, blue
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  std::optional<int32_t> baseHeight;  // unset: the picture's own height
};

// One report of the plug-in's action channel.
struct ReportedAction {
  OutcomeKind kind = OutcomeKind::kRefused;
  ActionMessage message = ActionMessage::kNone;
  AnimationState animation;  // what the frame was stored in (kStored, kWritten, kNotAdded)
};

struct EffectOutcome {
  int32_t result = 0;                 // what PluginEntryPoint returned: 0 when its dialog ran
  std::vector<std::string> messages;  // the message boxes shown, in order (scripted only)
  size_t dialogs = 0;                 // dialogs that ran (scripted only)
  bool closedByOk = false;            // OK closed the dialog: the action went through
  bool okRefused = false;             // OK was pressed and refused before the dialog was closed
  bool nothingStored = false;         // OK closed the dialog but the state file is as it was
  std::string diagnostics;            // what the plug-in wrote on standard error meanwhile
  std::vector<std::string> notes;     // fields the dialog cut at its limit or could not take
  // How each action ended, in order, as the plug-in reported it on the
  // action channel (a refusal before the dialog opened included).
  std::vector<ReportedAction> actions;
};

// Who fills the dialog: the script alone, or a person (at the terminal, or in
// the windows of another front end) with the script's fields already typed in.
enum EffectUser { USER_SCRIPT, USER_TERMINAL };

// What the host hands the plug-in to call back, and how a person's front end
// gets the fields typed in before it shows the dialog.
struct EffectCallbacks {
  NotifyDialogOpenedFn notifyDialogOpened = nullptr;  // null: the host's own (nothing to do)
  ReportProgressFn reportProgress = nullptr;          // null: the terminal's progress bar
  void (*prefill)(const std::vector<PmScriptAction>& fields) = nullptr;  // null: the terminal's
};

// The request the host hands to PluginEntryPoint for `picture`.
EffectRequest BuildEffectRequest(const LoadedPlugin& plugin, const HostPicture& picture,
                                 const HostPlacement& placement, uint32_t progressContext,
                                 const EffectCallbacks& callbacks = EffectCallbacks{});

// Plays `script` (which ends by pressing OK) into the plug-in's dialog and
// calls the plug-in's entry. With USER_TERMINAL a person's front end must be
// installed; the script then only fills the fields and the person presses OK.
EffectOutcome RunEffect(const LoadedPlugin& plugin, const HostPicture& picture, const HostPlacement& placement,
                        const std::vector<PmScriptAction>& script, uint32_t progressContext,
                        EffectUser user = USER_SCRIPT, const EffectCallbacks& callbacks = EffectCallbacks{});
