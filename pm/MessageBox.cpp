// Message boxes go to the front end, which stands in for the user who closes them.
#include "pm/PmState.h"

PMAPI ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ text, PCSZ caption, ULONG, ULONG style) {
  return PmGuard<ULONG>(MBID_ERROR, [&] {
    return PmFrontEndMessageBox(hwndOwner, text != nullptr ? text : "", caption, style);
  });
}
