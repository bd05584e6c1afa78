// Calling the plug-in's entry point with a scripted user.
#include "host/call/Effect.h"

#include "host/call/FieldScript.h"
#include "host/call/Progress.h"
#include "host/call/StderrCapture.h"
#include "pm/ActionChannel.h"
#include "pm/terminal/TerminalFrontEnd.h"

// The request borrows the pixels of `picture` through a plain pointer, so the picture must stay
// alive and unresized while the request is in use. Both callbacks are filled in here even when the
// caller gave none, which is why RunEffect can call ReportProgress through the request without
// testing it.
EffectRequest BuildEffectRequest(const LoadedPlugin& plugin, const HostPicture& picture,
                                 const HostPlacement& placement, uint32_t progressContext,
                                 const EffectCallbacks& callbacks) {
  EffectRequest request{};
  for (int i = 0; i < 3; ++i) request.transparentColor[i] = placement.transparentColor[i];
  request.pixels = picture.pixels.data();
  request.width = picture.width;
  request.height = picture.height;
  request.offsetX = placement.offsetX;
  request.offsetY = placement.offsetY;
  // Only an unset base height falls back to the picture's: for a picture 80 rows high, unset gives
  // 80, while a given 0 stays 0.
  request.baseHeight = placement.baseHeight.value_or(picture.height);
  request.NotifyDialogOpened =
      callbacks.notifyDialogOpened != nullptr ? callbacks.notifyDialogOpened : NotifyDialogOpenedToHost;
  request.ReportProgress = callbacks.reportProgress != nullptr ? callbacks.reportProgress : ReportProgressToBar;
  request.pluginData = plugin.info.pluginData;
  request.hwndOwner = HWND_DESKTOP;
  request.hmodPlugin = plugin.hmodPlugin;
  request.progressContext = progressContext;
  return request;
}

namespace {

// The action channel's sink for the time of a call.
void CollectAction(void* context, const PmActionReport* report) {
  // The context is the vector that RunEffect registered with the sink. The report's file name is
  // copied into a string of the action's own, so the entry does not depend on the report after
  // this returns.
  ReportedAction action;
  action.kind = static_cast<OutcomeKind>(report->kind);
  action.message = static_cast<ActionMessage>(report->message);
  action.animation = AnimationState{report->gifFileName, report->framesStored, report->numFrames};
  static_cast<std::vector<ReportedAction>*>(context)->push_back(std::move(action));
}

// Compares what the script typed with what the dialog held at its end. A script control that the
// view lacks yields no note here.
void NoteFieldTrouble(const std::vector<PmScriptAction>& script, const PmDialogView& view,
                      std::vector<std::string>& notes) {
  for (const PmScriptAction& action : script) {
    if (action.kind != PM_TYPE) continue;
    for (const PmControlView& control : view.controls) {
      if (control.id != action.id) continue;
      // Only a shorter text that begins the typed one counts as cut: "12345" left of a typed
      // "1234567" is noted, but "99" is not, because there the field was changed and not
      // shortened.
      if (control.text.size() < action.text.size() && action.text.compare(0, control.text.size(), control.text) == 0)
        notes.push_back(std::string("note: ") + OptionOfControl(action.id) + " was cut to " +
                        std::to_string(control.text.size()) + " characters, all the field takes");
    }
  }
}

}  // namespace

// The fields or steps are handed over before the entry is called, since the dialog runs inside
// that call. The capture and the action sink are set up just around it and taken down right after,
// and the outcome is then worked out from the reported actions and, for a script, from the front
// end's records.
EffectOutcome RunEffect(const LoadedPlugin& plugin, const HostPicture& picture, const HostPlacement& placement,
                        const std::vector<PmScriptAction>& script, uint32_t progressContext, EffectUser user,
                        const EffectCallbacks& callbacks) {
  EffectOutcome outcome;
  EffectRequest request = BuildEffectRequest(plugin, picture, placement, progressContext, callbacks);
  if (user == USER_TERMINAL) {
    std::vector<PmScriptAction> fields = script;
    if (!fields.empty() && fields.back().kind == PM_CLICK) fields.pop_back();  // OK is the person's to press
    (callbacks.prefill != nullptr ? callbacks.prefill : PmTerminalPrefill)(fields);
  } else {
    // A step after OK: it is still waiting when OK closed the dialog, and is
    // used up (closing the dialog) when OK was refused.
    std::vector<PmScriptAction> steps = script;
    steps.push_back(PmScriptAction{PM_CLOSE, 0, "", 0});
    PmScriptedInstall(steps);
  }
  StderrCapture capture;
  bool captured = BeginStderrCapture(capture);
  // The sink holds a pointer into `outcome`, a local of this function, so it has to be unset again
  // before the function returns.
  PmSetActionSink(CollectAction, &outcome.actions);
  outcome.result = plugin.entry(&request);
  PmSetActionSink(nullptr, nullptr);
  if (captured) outcome.diagnostics = EndStderrCapture(capture);
  // Standard error is already restored here, so anything this call writes there stays out of the
  // diagnostics.
  request.ReportProgress(-1, progressContext);  // the bar never outlives the call
  // How the call ended, as its actions reported it: OK closed the dialog when
  // the last one went through; a refusal before the dialog opened is no OK.
  for (const ReportedAction& action : outcome.actions)
    if (action.kind == OutcomeKind::kRefused) outcome.okRefused = true;
  const ReportedAction* last = outcome.actions.empty() ? nullptr : &outcome.actions.back();
  outcome.closedByOk = last != nullptr && (last->kind == OutcomeKind::kStored || last->kind == OutcomeKind::kWritten ||
                                           last->kind == OutcomeKind::kNotAdded);
  // The last action decides: refused and then stored ends as closed by OK with no refusal, stored
  // and then refused ends as refused, and no action at all leaves both false.
  if (outcome.closedByOk) outcome.okRefused = false;
  outcome.nothingStored = outcome.closedByOk && last->kind == OutcomeKind::kNotAdded;
  // What follows reads the scripted front end's records, which a person's dialog does not fill.
  if (user == USER_TERMINAL) return outcome;
  for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) outcome.messages.push_back(box.text);
  const std::vector<PmRecordedDialog>& dialogs = PmScriptedDialogs();
  outcome.dialogs = dialogs.size();
  for (const PmRecordedDialog& dialog : dialogs) NoteFieldTrouble(script, dialog.finalView, outcome.notes);
  // The closing step was added above and not asked for by the caller, so it earns no note.
  for (const PmScriptAction& rejected : PmScriptedRejectedActions())
    if (rejected.kind != PM_CLOSE)
      outcome.notes.push_back(std::string("note: the dialog did not take ") +
                              (rejected.kind == PM_TYPE ? OptionOfControl(rejected.id) : "a box or button") +
                              " (control " + std::to_string(rejected.id) + ")");
  return outcome;
}
