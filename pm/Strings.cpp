// Strings from a module's string table.
#include <cstring>

#include "pm/PmState.h"

PMAPI LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ buffer) {
  return PmGuard<LONG>(0, [&]() -> LONG {
    if (buffer == nullptr || cchMax <= 0) return 0;
    // Terminated before the lookup, so an unknown id leaves an empty string.
    buffer[0] = '\0';
    const char* text = PmFindString(hmod, id);
    if (text == nullptr) return 0;
    size_t n = strlen(text);
    // One byte is kept for the terminator: with cchMax 5, "Create" becomes "Crea" and 4 is
    // returned.
    if (n > static_cast<size_t>(cchMax) - 1) n = static_cast<size_t>(cchMax) - 1;
    memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<LONG>(n);
  });
}
