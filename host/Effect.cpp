// Calling the plug-in's entry point with a scripted user.
#include "host/Effect.h"

#include "host/FieldScript.h"
#include "host/Progress.h"
#include "host/StderrCapture.h"

EffectRequest BuildEffectRequest(const LoadedPlugin& plugin, const HostPicture& picture,
                                 const HostPlacement& placement, uint32_t progressContext) {
  EffectRequest request{};
  for (int i = 0; i < 3; ++i) request.transparentColor[i] = placement.transparentColor[i];
  request.pixels = picture.pixels.data();
  request.width = picture.width;
  request.height = picture.height;
  request.offsetX = placement.offsetX;
  request.offsetY = placement.offsetY;
  request.baseHeight = placement.baseHeight.value_or(picture.height);
  request.NotifyDialogOpened = NotifyDialogOpenedToHost;
  request.ReportProgress = ReportProgressToBar;
  request.pluginData = plugin.info.pluginData;
  request.hwndOwner = HWND_DESKTOP;
  request.hmodPlugin = plugin.hmodPlugin;
  request.progressContext = progressContext;
  return request;
}

namespace {

// A typed text that the control holds only in part was cut at its limit.
void NoteCutFields(const std::vector<PmScriptAction>& script, const PmDialogView& view,
                   std::vector<std::string>& notes) {
  for (const PmScriptAction& action : script) {
    if (action.kind != PM_TYPE) continue;
    for (const PmControlView& control : view.controls) {
      if (control.id != action.id) continue;
      if (control.text.size() < action.text.size() && action.text.compare(0, control.text.size(), control.text) == 0)
        notes.push_back(std::string("note: ") + OptionOfControl(action.id) + " was cut to " +
                        std::to_string(control.text.size()) + " characters, all the field takes");
    }
  }
}

}  // namespace

EffectOutcome RunEffect(const LoadedPlugin& plugin, const HostPicture& picture, const HostPlacement& placement,
                        const std::vector<PmScriptAction>& script, uint32_t progressContext) {
  EffectOutcome outcome;
  EffectRequest request = BuildEffectRequest(plugin, picture, placement, progressContext);
  PmScriptedInstall(script);
  StderrCapture capture;
  bool captured = BeginStderrCapture(capture);
  outcome.result = plugin.entry(&request);
  if (captured) outcome.diagnostics = EndStderrCapture(capture);
  ReportProgressToBar(-1, progressContext);  // the bar never outlives the call
  for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) outcome.messages.push_back(box.text);
  const std::vector<PmRecordedDialog>& dialogs = PmScriptedDialogs();
  outcome.dialogs = dialogs.size();
  for (const PmRecordedDialog& dialog : dialogs) NoteCutFields(script, dialog.finalView, outcome.notes);
  return outcome;
}
