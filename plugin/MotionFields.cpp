// Dialog 200 (Add Motion): filling it from the remembered entries, the host's
// offsets and the state file, and reading it back when "~Add" is pressed.
#include <cstdio>

#include "anim/StateFile.h"
#include "plugin/DLGAGIF2.h"
#include "plugin/Fields.h"
#include "plugin/Limits.h"

namespace {

constexpr std::nullopt_t kNoBlank = std::nullopt;  // an empty field is invalid

// A position of -559038737 (0xDEADBEEF) has always stood for an invalid
// position; typed, it is still refused.
constexpr int32_t kRefusedPosition = -559038737;

NumberEntry ParsePosition(const std::string& text) {
  NumberEntry value = ParseDialogNumber(text.c_str(), INT32_MIN, INT32_MAX, kNoBlank);
  return value == kRefusedPosition ? std::nullopt : value;
}

int32_t ClampToInt32(int64_t value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

void FillMotionDialog(HWND hwnd, MotionDialogData& data, const EffectRequest& request) {
  ShowCheck(hwnd, DID_AUTOCROP, data.autoCrop);
  ShowCheck(hwnd, DID_EXPANDANDSTORE, data.expandAndStore);
  ShowCheck(hwnd, DID_DISPOSEUNSPECIFIED, data.disposeUnspecified);
  ShowCheck(hwnd, DID_DONTDISPOSE, data.dontDispose);
  ShowCheck(hwnd, DID_RESTOREBACKGROUND, data.restoreBackground);
  ShowCheck(hwnd, DID_RESTOREPREVIOUS, data.restorePrevious);
  ShowFieldText(hwnd, DID_COMMENT, data.comment, kMotionCommentChars);
  ShowFieldNumber(hwnd, DID_MOTIONDELAY, data.delay, false, 0, kBigNumberChars);

  // The position always starts from where the host has the image: x from the
  // left, y from the top of the host's picture (the host counts from its bottom).
  data.x = request.offsetX;
  int64_t y = int64_t{request.baseHeight} - request.offsetY - request.height - 1;
  data.y = y < 0 ? 0 : ClampToInt32(y);
  ShowFieldNumber(hwnd, DID_XPOS, data.x, false, 0, kPositionChars);
  ShowFieldNumber(hwnd, DID_YPOS, data.y, false, 0, kPositionChars);

  // The counter names the cell being added, from the header that the checks
  // before the dialog read; without it the counter says it does not know.
  char counter[32] = "?/?";
  if (data.animationAtStart.valid) {
    const AnimHeader& header = data.animationAtStart.header;
    snprintf(counter, sizeof counter, "%d/%d", static_cast<int>(header.framesStored) + 1,
             static_cast<int>(header.numFrames));
  }
  WinSetWindowText(WinWindowFromID(hwnd, DID_COUNTER), counter);

  ShowFieldNumber(hwnd, DID_MOTIONMAXCOLORS, data.maxColors, true, -1, kSmallNumberChars);
}

MotionSettings GetAGIF2Stuff(EffectRequest* request) {
  MotionDialogData& data = *static_cast<MotionDialogData*>(request->pluginData);
  HWND hwnd = data.hwndDialog;
  MotionSettings s;

  std::string comment = QueryFieldText(hwnd, DID_COMMENT, kTextBuffer);
  s.autoCrop = QueryCheck(hwnd, DID_AUTOCROP);
  s.expandAndStore = QueryCheck(hwnd, DID_EXPANDANDSTORE);
  s.disposeUnspecified = QueryCheck(hwnd, DID_DISPOSEUNSPECIFIED);
  s.dontDispose = QueryCheck(hwnd, DID_DONTDISPOSE);
  s.restoreBackground = QueryCheck(hwnd, DID_RESTOREBACKGROUND);
  s.restorePrevious = QueryCheck(hwnd, DID_RESTOREPREVIOUS);

  auto number = [&](ULONG id) { return QueryFieldText(hwnd, id, kNumberBuffer); };
  s.x = ParsePosition(number(DID_XPOS));
  s.y = ParsePosition(number(DID_YPOS));
  s.delay = ParseDialogNumber(number(DID_MOTIONDELAY).c_str(), 0, kMaxDelayMs, kNoBlank);
  s.maxColors = ParseDialogNumber(number(DID_MOTIONMAXCOLORS).c_str(), kMinColorLimit, kMaxColorLimit, -1);

  // Remembered for the next dialog; x and y are set anew at every start.
  data.comment = comment;
  data.autoCrop = s.autoCrop;
  data.expandAndStore = s.expandAndStore;
  data.disposeUnspecified = s.disposeUnspecified;
  data.dontDispose = s.dontDispose;
  data.restoreBackground = s.restoreBackground;
  data.restorePrevious = s.restorePrevious;
  data.delay = s.delay.value_or(data.delay);
  data.maxColors = s.maxColors.value_or(data.maxColors);

  s.comment = data.comment;
  s.stateFile = data.stateFile;
  s.animationAtStart = data.animationAtStart;
  return s;
}
