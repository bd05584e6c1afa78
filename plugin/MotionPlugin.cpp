// agmotion: dialog 200, Add Motion, and the checks that an animation is in
// progress before the dialog opens.
#include <new>

#include "anim/Actions.h"
#include "anim/StateFile.h"
#include "plugin/DLGAGIF2.h"
#include "plugin/EffectDialogData.h"
#include "plugin/Fields.h"
#include "plugin/MessageBox.h"
#include "plugin/PluginKind.h"
#include "plugin/TellOutcome.h"

namespace {

void* NewMotionData() { return new (std::nothrow) MotionDialogData(); }
void DeleteMotionData(void* data) { delete static_cast<MotionDialogData*>(data); }

void FillMotion(HWND hwnd, EffectRequest& request) {
  auto& data = *static_cast<MotionDialogData*>(request.pluginData);
  data.hwndDialog = hwnd;
  FillMotionDialog(hwnd, data, request);
}

int32_t ApplyMotion(EffectRequest* request) { return TellOutcome(ApplyAGIF2(GetAGIF2Stuff(request), request)); }

// Refuses, with a message, a missing, damaged, finished or foreign animation,
// and remembers the animation that the dialog opens over: "~Add" appends only
// to that one.
bool AnimationInProgress(EffectRequest* request, ULONG& refusal) {
  auto& data = *static_cast<MotionDialogData*>(request->pluginData);
  data.animationAtStart = AnimationSeen{};
  StateFile file;
  StateError error = OpenStateFile(file, data.stateFile);
  if (error == StateError::kNone) error = CheckStateFile(file);
  if (error != StateError::kNone) {
    ActionOutcome outcome = StateRefusal(error, file.header.numFrames);
    outcome.kind = OutcomeKind::kNotOpened;
    refusal = ShowErrorMessage("%s", outcome.text.c_str());
    TellHost(outcome);
    return false;
  }
  data.animationAtStart = SeenAnimation(file);
  // The first Add Motion starts from Add Still's colour limit.
  if (file.header.framesStored == 1) data.maxColors = file.header.maxColors;
  return true;
}

}  // namespace

const PluginKind kThisPlugin = {
    DLG_AGIF2,                    // dialogId
    "KV+T AGIF-2 Add Motion...",  // menuText
    nullptr,                      // atRegistration
    NewMotionData,                // newDialogData
    DeleteMotionData,             // deleteDialogData
    FillMotion,                   // fill
    ApplyMotion,                  // apply: Add Motion on the fields GetAGIF2Stuff reads
    AnimationInProgress,          // mayOpen
};
