// One dialog field at a time: the number rule, and reading and showing a text,
// a number or a box.
#include <cctype>
#include <cstdio>
#include <vector>

#include "plugin/Fields.h"

NumberEntry ParseDialogNumber(const char* text, int32_t low, int32_t high, std::optional<int32_t> blank) {
  if (text == nullptr) text = "";
  // Only a wholly empty field is blank; a single space is not.
  if (blank.has_value() && text[0] == '\0') return blank;
  const char* p = text;
  while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
  // Saturates well beyond 32 bits, so a long run of digits is simply out of range.
  constexpr int64_t kCap = int64_t{1} << 40;
  int64_t magnitude = 0;
  for (; isdigit(static_cast<unsigned char>(*p)); ++p)
    if (magnitude < kCap) magnitude = magnitude * 10 + (*p - '0');
  int64_t value = negative ? -magnitude : magnitude;
  if (value < low || value > high) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t QueryNumericSpinButton(HWND hwndDialog, ULONG id) {
  LONG value = 0;
  WinSendDlgItemMsg(hwndDialog, id, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
  return value;
}

std::string QueryFieldText(HWND hwndDialog, ULONG id, size_t bufferSize) {
  std::vector<char> buffer(bufferSize + 1, '\0');
  WinQueryWindowText(WinWindowFromID(hwndDialog, id), static_cast<LONG>(bufferSize), buffer.data());
  return buffer.data();
}

void ShowFieldText(HWND hwndDialog, ULONG id, const std::string& text, int textLimit) {
  WinSetWindowText(WinWindowFromID(hwndDialog, id), text.c_str());
  WinSendDlgItemMsg(hwndDialog, id, EM_SETTEXTLIMIT, MPFROMSHORT(textLimit), MPVOID);
}

void ShowFieldNumber(HWND hwndDialog, ULONG id, int32_t value, bool hasBlank, int32_t blankValue, int textLimit) {
  char text[16] = "";
  if (!hasBlank || value != blankValue) snprintf(text, sizeof text, "%d", static_cast<int>(value));
  ShowFieldText(hwndDialog, id, text, textLimit);
}

int32_t QueryCheck(HWND hwndDialog, ULONG id) {
  return LONGFROMMR(WinSendDlgItemMsg(hwndDialog, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0 ? 1 : 0;
}

void ShowCheck(HWND hwndDialog, ULONG id, int32_t value) {
  // The control takes the low 16 bits of the stored value.
  WinSendDlgItemMsg(hwndDialog, id, BM_SETCHECK, MPFROMSHORT(value), MPVOID);
}
