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

namespace {

void* NewMotionData() { return new (std::nothrow) MotionDialogData(); }
void DeleteMotionData(void* data) { delete static_cast<MotionDialogData*>(data); }

void FillMotion(HWND hwnd, EffectRequest& request) {
  auto& data = *static_cast<MotionDialogData*>(request.pluginData);
  data.hwndDialog = hwnd;
  FillMotionDialog(hwnd, data, request);
}

// Refuses, with a message, a missing, damaged, finished or foreign animation.
bool AnimationInProgress(EffectRequest* request, ULONG& refusal) {
  AnimHeader header;
  StateStatus status = ReadStateHeader(header);
  if (status == STATE_MISSING) {
    refusal = ShowErrorMessage("You have not defined the GIF image;\nUse \"KV+T AGIF-1 Add Still...\" first.");
    return false;
  }
  if (status != STATE_OK) {
    refusal = ShowErrorMessage("%s", kStateDamagedMessage);
    return false;
  }
  if (header.framesStored == header.numFrames) {
    refusal = header.numFrames == 2 ? ShowErrorMessage("You have already added both frames.")
                                    : ShowErrorMessage("You have already added all %d frames.", header.numFrames);
    return false;
  }
  if (header.revision != kStateRevision) {
    refusal = ShowErrorMessage("You are using two different revisions;\nof the KV+T GIF Writer plugins...");
    return false;
  }
  if (CheckStateFile(header) != STATE_OK) {
    refusal = ShowErrorMessage("%s", kStateDamagedMessage);
    return false;
  }
  // The first Add Motion starts from Add Still's colour limit.
  if (header.framesStored == 1) static_cast<MotionDialogData*>(request->pluginData)->maxColors = header.maxColors;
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
    ApplyAGIF2,                   // apply: reads the fields with GetAGIF2Stuff
    AnimationInProgress,          // mayOpen
};
