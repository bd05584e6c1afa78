// Numeric spin buttons: a value kept within its limits, and a text that the user
// may type freely. The value is taken over from the text when the program asks
// for it (SPBM_QUERYVALUE) or when the user spins.
//
// Taking over a text: leading and trailing blanks are allowed around an optional
// sign and digits. A text that is not such a number (empty, letters, "12abc")
// leaves the last valid value; a number outside the limits is clamped to the
// nearer limit. Either way the text then shows the value taken.
#include <cctype>
#include <cstdio>
#include <limits>

#include "pm/PmState.h"

namespace {

// False when the text is not wholly a number. Saturates far beyond 32 bits, so
// a long run of digits clamps like any other out-of-range number.
bool ReadSpinText(const std::string& text, int64_t& value) {
  size_t i = 0, n = text.size();
  while (i < n && isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digitsStart = i;
  int64_t magnitude = 0;
  constexpr int64_t kCap = int64_t{1} << 40;
  for (; i < n && isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (magnitude < kCap) magnitude = magnitude * 10 + (text[i] - '0');
  if (i == digitsStart) return false;
  while (i < n && isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i != n) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

std::string NumberText(LONG value) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

}  // namespace

void PmSpinSetValue(PmWindow& spin, int64_t value) {
  if (value < spin.spinLow) value = spin.spinLow;
  if (value > spin.spinHigh) value = spin.spinHigh;
  spin.spinValue = static_cast<LONG>(value);
  spin.text = NumberText(spin.spinValue);
}

// Returns whether the text was a number within the limits.
bool PmSpinTakeOverText(PmWindow& spin, bool onlyIfValid) {
  int64_t typed = 0;
  if (!ReadSpinText(spin.text, typed)) {
    if (!onlyIfValid) PmSpinSetValue(spin, spin.spinValue);
    return false;
  }
  bool inRange = typed >= spin.spinLow && typed <= spin.spinHigh;
  if (inRange || !onlyIfValid) PmSpinSetValue(spin, typed);
  return inRange;
}
