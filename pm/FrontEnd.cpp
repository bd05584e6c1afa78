// The installed front end. Every call into it is shielded: a front end that
// throws counts as one that does nothing.
#include "pm/PmState.h"

// Holds the front end by value in the shared PmState and forwards each event to its callback,
// passing the stored context along. The context is copied only as a pointer, so what it points to
// must outlive its use here. Missing callbacks are tested before each call.
PMCXX void PmSetFrontEnd(const PmFrontEnd* frontEnd) { Pm().frontEnd = frontEnd != nullptr ? *frontEnd : PmFrontEnd{}; }

int PmFrontEndUserAction(HWND hwnd) {
  const PmFrontEnd& fe = Pm().frontEnd;
  // Zero tells the modal loop that the user is finished, so it sends WM_CLOSE.
  if (fe.userAction == nullptr) return 0;
  return PmGuard<int>(0, [&] { return fe.userAction(fe.context, hwnd); });
}

ULONG PmFrontEndMessageBox(HWND owner, const char* text, const char* caption, ULONG style) {
  const PmFrontEnd& fe = Pm().frontEnd;
  // No callback counts as OK pressed, whereas one that throws yields MBID_ERROR.
  if (fe.messageBox == nullptr) return MBID_OK;
  return PmGuard<ULONG>(MBID_ERROR, [&] { return fe.messageBox(fe.context, owner, text, caption, style); });
}

void PmFrontEndDialogStarted(HWND hwnd) {
  const PmFrontEnd& fe = Pm().frontEnd;
  if (fe.dialogStarted == nullptr) return;
  PmGuard<int>(0, [&] {
    fe.dialogStarted(fe.context, hwnd);
    return 0;
  });
}

void PmFrontEndDialogEnded(const PmDialogView& view, ULONG result) {
  const PmFrontEnd& fe = Pm().frontEnd;
  if (fe.dialogEnded == nullptr) return;
  PmGuard<int>(0, [&] {
    fe.dialogEnded(fe.context, view, result);
    return 0;
  });
}

void PmFrontEndPointerChanged(LONG id) {
  const PmFrontEnd& fe = Pm().frontEnd;
  if (fe.pointerChanged == nullptr) return;
  PmGuard<int>(0, [&] {
    fe.pointerChanged(fe.context, id);
    return 0;
  });
}
