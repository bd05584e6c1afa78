#include "plugin/MessageBox.h"

#include <cstdarg>
#include <cstdio>

ULONG ShowErrorMessage(const char* format, ...) {
  // Every message goes through a 256-character buffer; vsnprintf cuts a longer text.
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, nullptr, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}
