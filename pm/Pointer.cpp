// The mouse pointer: the system pointers are handles that name their id, so the
// pointer set last can be told to the front end and asked by tests.
#include "pm/PmState.h"

namespace {
constexpr HPOINTER kSysPointerBase = 0x7f000;
constexpr LONG kLastSysPointer = 22;
}  // namespace

PMAPI HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
  if (iptr < 1 || iptr > kLastSysPointer) return NULLHANDLE;
  return kSysPointerBase + static_cast<HPOINTER>(iptr);
}

PMAPI BOOL WinSetPointer(HWND, HPOINTER hptr) {
  return PmGuard<BOOL>(FALSE, [&]() -> BOOL {
    LONG id = 0;  // NULLHANDLE hides the pointer
    if (hptr != NULLHANDLE) {
      if (hptr <= kSysPointerBase || hptr > kSysPointerBase + kLastSysPointer) return FALSE;
      id = static_cast<LONG>(hptr - kSysPointerBase);
    }
    Pm().systemPointer = id;
    PmFrontEndPointerChanged(id);
    return TRUE;
  });
}

PMCXX LONG PmCurrentSystemPointer() { return Pm().systemPointer; }
