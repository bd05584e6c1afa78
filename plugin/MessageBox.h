// The one error message box through which every message reaches the user.
#pragma once

#include "pm/pm.h"

// Formats into a 256-character buffer (a longer text is cut) and shows it;
// returns the box's result.
ULONG ShowErrorMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
