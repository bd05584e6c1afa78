// agstill: dialog 100, Add Still, and a registration that clears the way for
// a new animation.
#include <new>

#include "anim/Actions.h"
#include "anim/StateFile.h"
#include "plugin/DLGAGIF1.h"
#include "plugin/EffectDialogData.h"
#include "plugin/Fields.h"
#include "plugin/PluginKind.h"
#include "plugin/TellOutcome.h"

namespace {

void ClearOldAnimation() {
  // A half-built animation in the current folder does not survive the next
  // registration of Add Still (a host that starts a process per call
  // registers it from a scratch folder, a build keeps its own elsewhere).
  RemoveStateFile(StateFileAccess{});
}

void* NewStillData() { return new (std::nothrow) StillDialogData(); }
void DeleteStillData(void* data) { delete static_cast<StillDialogData*>(data); }

void FillStill(HWND hwnd, EffectRequest& request) {
  auto& data = *static_cast<StillDialogData*>(request.pluginData);
  data.hwndDialog = hwnd;
  FillStillDialog(hwnd, data);
}

int32_t ApplyStill(EffectRequest* request) { return TellOutcome(ApplyAGIF1(GetAGIF1Stuff(request), request)); }

}  // namespace

const PluginKind kThisPlugin = {
    DLG_AGIF1,                   // dialogId
    "KV+T AGIF-1 Add Still...",  // menuText
    ClearOldAnimation,           // atRegistration
    NewStillData,                // newDialogData
    DeleteStillData,             // deleteDialogData
    FillStill,                   // fill
    ApplyStill,                  // apply: Add Still on the fields GetAGIF1Stuff reads
    nullptr,                     // mayOpen: always
};
