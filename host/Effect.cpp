// Calling the plug-in's entry point with a scripted user.
#include "host/Effect.h"

#include <sys/stat.h>

#include <cstdlib>

#include "anim/StateFile.h"

#include "host/FieldScript.h"
#include "host/Progress.h"
#include "host/StderrCapture.h"
#include "pm/terminal/TerminalFrontEnd.h"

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

// The call under way (one at a time): its progress goes on to the host's
// callback, and the first "done" of its image work takes a look at the
// animation. The plug-in reports it holding the state file's lock, before it
// stores anything, so what it sees is what this call adds to.
struct CallInProgress {
  ReportProgressFn forward = nullptr;
  bool watching = false;
  std::optional<AnimationState> atWorkDone;
};
CallInProgress gCall;

int32_t ReportProgressOfCall(int32_t percent, uint32_t progressContext) {
  if (percent == -1 && gCall.watching) {
    gCall.watching = false;
    gCall.atWorkDone = AnimationInProgress();
  }
  return gCall.forward(percent, progressContext);
}

// A pointer that the dialog never sets: after the call the pointer tells how
// the dialog ended. OK sets the wait pointer and, once its action has gone
// through, the arrow; Cancel and closing the window set none.
constexpr LONG kHostPointer = 2;

// What the host can see of the animation file in the current directory. At the
// terminal the message boxes go to the person, so an OK that stored nothing (a
// fully cropped frame) shows only as a file left as it was.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
};

FileStamp StampOf(const char* path) {
  FileStamp stamp;
  struct stat info {};
  if (stat(path, &info) != 0) return stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  return stamp;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

void NoteFieldTrouble(const std::vector<PmScriptAction>& script, const PmDialogView& view,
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
  const char* stateFolder = std::getenv(kStateFolderSetting);  // a build's private folder
  const std::string statePath = std::string(stateFolder && *stateFolder == '/' ? stateFolder : ".") + "/" + kStateFileName;
  const FileStamp before = StampOf(statePath.c_str());
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, kHostPointer, FALSE));
  StderrCapture capture;
  bool captured = BeginStderrCapture(capture);
  gCall = CallInProgress{request.ReportProgress, true, std::nullopt};
  request.ReportProgress = ReportProgressOfCall;
  outcome.result = plugin.entry(&request);
  request.ReportProgress = gCall.forward;
  outcome.atWorkDone = gCall.atWorkDone;
  gCall = CallInProgress{};
  if (captured) outcome.diagnostics = EndStderrCapture(capture);
  request.ReportProgress(-1, progressContext);  // the bar never outlives the call
  const LONG pointer = PmCurrentSystemPointer();
  if (user == USER_TERMINAL) {
    outcome.closedByOk = outcome.result == 0 && pointer == SPTR_ARROW;
    outcome.okRefused = outcome.result == 0 && pointer == SPTR_WAIT;
    outcome.nothingStored = outcome.closedByOk && SameStamp(before, StampOf(statePath.c_str()));
    return outcome;
  }
  for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) outcome.messages.push_back(box.text);
  const std::vector<PmRecordedDialog>& dialogs = PmScriptedDialogs();
  outcome.dialogs = dialogs.size();
  outcome.closedByOk = outcome.dialogs > 0 && PmScriptedPendingActions() > 0;
  outcome.okRefused = outcome.dialogs > 0 && !outcome.closedByOk && pointer == SPTR_WAIT;
  outcome.nothingStored = outcome.closedByOk && SameStamp(before, StampOf(statePath.c_str()));
  for (const PmRecordedDialog& dialog : dialogs) NoteFieldTrouble(script, dialog.finalView, outcome.notes);
  for (const PmScriptAction& rejected : PmScriptedRejectedActions())
    if (rejected.kind != PM_CLOSE)
      outcome.notes.push_back(std::string("note: the dialog did not take ") +
                              (rejected.kind == PM_TYPE ? OptionOfControl(rejected.id) : "a box or button") +
                              " (control " + std::to_string(rejected.id) + ")");
  return outcome;
}
