// The dialog's life: from the host's call of PluginEntryPoint to the end of the
// modal dialog, with Add Motion's refusals before it opens.
#include <cstdint>
#include <exception>
#include <new>

#include "anim/Actions.h"
#include "anim/StateFile.h"
#include "plugin/EffectDialogData.h"
#include "plugin/Fields.h"
#include "plugin/MessageBox.h"
#include "plugin/PluginApi.h"

#if defined(AGIF_STILL)
static constexpr ULONG kDialogId = 100;
#else
static constexpr ULONG kDialogId = 200;
#endif

static EffectDialogData& DialogDataOf(const EffectRequest* request) {
  return *static_cast<EffectDialogData*>(request->pluginData);
}

void LoadSystemPointer(LONG id) { WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, id, FALSE)); }

// These dialogs create nothing besides their own window.
void FreeGenericDialogResources(EffectRequest*) {}

void InitilizeGenericDialog(HWND hwnd, ULONG, MPARAM, MPARAM mp2) {
  auto* request = static_cast<EffectRequest*>(PVOIDFROMMP(mp2));
  WinSetWindowPtr(hwnd, QWL_USER, request);
  EffectDialogData& data = DialogDataOf(request);
  data.hwndDialog = hwnd;
#if defined(AGIF_STILL)
  FillStillDialog(hwnd, data);
#else
  FillMotionDialog(hwnd, data, *request);
#endif
  if (request->NotifyDialogOpened != nullptr) request->NotifyDialogOpened(hwnd);
  WinSetActiveWindow(HWND_DESKTOP, hwnd);
}

static int32_t RunAction(EffectRequest* request) {
  try {
#if defined(AGIF_STILL)
    return ApplyAGIF1(request);
#else
    return ApplyAGIF2(request);
#endif
  } catch (const std::bad_alloc&) {
    ShowErrorMessage("Not enough memory for this image.");
  } catch (const std::exception& e) {
    ShowErrorMessage("%s", e.what());
  }
  return 0;
}

MRESULT GenericDialogProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* request = static_cast<EffectRequest*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      InitilizeGenericDialog(hwnd, msg, mp1, mp2);
      return MRFROMLONG(TRUE);
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          LoadSystemPointer(SPTR_WAIT);
          // A refusal keeps the dialog open with the user's entries.
          if (RunAction(request) != 0) {
            WinDismissDlg(hwnd, 0);
            FreeGenericDialogResources(request);
            LoadSystemPointer(SPTR_ARROW);
          }
          break;
        case DID_CANCEL:
          FreeGenericDialogResources(request);
          WinDismissDlg(hwnd, 0);
          break;
        default:
          break;
      }
      return MRFROMLONG(0);
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

#if defined(AGIF_MOTION)
// Refuses, with a message, a missing, damaged, finished or foreign animation.
// Returns true when the dialog may open.
static bool CheckAnimationInProgress(EffectRequest* request, ULONG& refusal) {
  EffectDialogData& data = DialogDataOf(request);
  data.animationAtStart = AnimationSeen{};
  StateFile file;
  StateError error = OpenStateFile(file, data.stateFile);
  if (error == StateError::kNone) error = CheckStateFile(file);
  if (error != StateError::kNone) {
    refusal = ShowErrorMessage("%s", StateErrorText(error, file.header.numFrames).c_str());
    return false;
  }
  // "~Add" appends only to this animation.
  data.animationAtStart = SeenAnimation(file);
  // The first Add Motion starts from Add Still's colour limit.
  if (file.header.framesStored == 1) data.maxColors = file.header.maxColors;
  return true;
}
#endif

int32_t LoadGenericDialog(EffectRequest* request) {
#if defined(AGIF_MOTION)
  ULONG refusal = 0;
  if (!CheckAnimationInProgress(request, refusal)) return static_cast<int32_t>(refusal);
#endif
  return static_cast<int32_t>(
      WinDlgBox(HWND_DESKTOP, request->hwndOwner, GenericDialogProcedure, request->hmodPlugin, kDialogId, request));
}

extern "C" __attribute__((visibility("default"))) int32_t PluginEntryPoint(EffectRequest* request) {
  try {
    return LoadGenericDialog(request);
  } catch (...) {
    // Nothing may cross into the host.
    return 0;
  }
}
