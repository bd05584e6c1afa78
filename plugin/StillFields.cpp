// Dialog 100 (Add Still): filling it from the remembered entries, and reading
// it back when "C~reate" is pressed.
#include "frame/Palette.h"
#include "plugin/DLGAGIF1.h"
#include "plugin/Fields.h"
#include "plugin/Limits.h"

namespace {

// As the blank argument of ParseDialogNumber this holds no value, so empty text goes on to the
// digit test and comes back as nullopt.
constexpr std::nullopt_t kNoBlank = std::nullopt;  // an empty field is invalid

}  // namespace

void FillStillDialog(HWND hwnd, StillDialogData& data) {
  ShowFieldText(hwnd, DID_GIFFILENAME, data.gifFileName, kFileNameChars);
  // The upper limit goes first in this message. The limits precede the value because the control
  // is created with the full 32-bit range.
  WinSendDlgItemMsg(hwnd, DID_NUMFRAMES, SPBM_SETLIMITS, MPFROMLONG(kMaxFrames), MPFROMLONG(kMinFrames));
  WinSendDlgItemMsg(hwnd, DID_NUMFRAMES, SPBM_SETCURRENTVALUE, MPFROMLONG(data.numFrames), MPVOID);
  WinSendDlgItemMsg(hwnd, DID_NUMFRAMES, SPBM_SETTEXTLIMIT, MPFROMSHORT(kFramesChars), MPVOID);
  ShowCheck(hwnd, DID_CYCLE, data.cycle);
  ShowCheck(hwnd, DID_SKIPSIMILARLOCALS, data.skipSimilarLocals);
  ShowCheck(hwnd, DID_REMAP, data.remap);
  ShowFieldText(hwnd, DID_CELLCOMMENT, data.cellComment, kStillCommentChars);
  ShowFieldText(hwnd, DID_GIFCOMMENT, data.gifComment, kStillCommentChars);
  ShowFieldText(hwnd, DID_PALETTENAME, data.paletteName, kPaletteNameChars);
  ShowFieldNumber(hwnd, DID_DELAY, data.delay, false, 0, kBigNumberChars);
  // Always shown, so the initial -1 (loop for ever) is seen as such.
  ShowFieldNumber(hwnd, DID_NUMCYCLES, data.numCycles, false, 0, kBigNumberChars);
  // A stored 0 shows as an empty field, and GetAGIF1Stuff reads empty as 0 again; the two blank
  // values must stay equal. The next two fields pair up the same way with -1.
  ShowFieldNumber(hwnd, DID_SIZEW, data.sizeW, true, 0, kBigNumberChars);
  ShowFieldNumber(hwnd, DID_SIZEH, data.sizeH, true, 0, kBigNumberChars);
  ShowFieldNumber(hwnd, DID_MAXCOLORS, data.maxColors, true, -1, kSmallNumberChars);
  ShowFieldNumber(hwnd, DID_TRANSIDX, data.transIdx, true, -1, kSmallNumberChars);
}

// Reads every control into s, then updates the remembered record from it. The record's hwndDialog
// must already be set, which FillStill does when the dialog starts.
StillSettings GetAGIF1Stuff(EffectRequest* request) {
  StillDialogData& data = *static_cast<StillDialogData*>(request->pluginData);
  HWND hwnd = data.hwndDialog;
  StillSettings s;

  std::string gifFileName = QueryFieldText(hwnd, DID_GIFFILENAME, kTextBuffer);
  std::string cellComment = QueryFieldText(hwnd, DID_CELLCOMMENT, kTextBuffer);
  std::string gifComment = QueryFieldText(hwnd, DID_GIFCOMMENT, kTextBuffer);
  s.numFrames = QueryNumericSpinButton(hwnd, DID_NUMFRAMES);
  s.cycle = QueryCheck(hwnd, DID_CYCLE);
  s.skipSimilarLocals = QueryCheck(hwnd, DID_SKIPSIMILARLOCALS);
  s.remap = QueryCheck(hwnd, DID_REMAP);

  // The returned string is a temporary that lives to the end of the calling statement, so c_str()
  // stays valid while ParseDialogNumber runs.
  auto number = [&](ULONG id) { return QueryFieldText(hwnd, id, kNumberBuffer); };
  s.delay = ParseDialogNumber(number(DID_DELAY).c_str(), 0, kMaxDelayMs, kNoBlank);
  s.numCycles = ParseDialogNumber(number(DID_NUMCYCLES).c_str(), kMinLoops, kMaxLoops, kNoBlank);
  // -1 loops for ever; no loop count of 0 exists.
  if (s.numCycles == 0) s.numCycles = std::nullopt;
  // The blank value lies outside the accepted range: an empty field gives 0, but a typed "0" is
  // below 1 and gives nullopt.
  s.sizeW = ParseDialogNumber(number(DID_SIZEW).c_str(), 1, INT32_MAX, 0);
  s.sizeH = ParseDialogNumber(number(DID_SIZEH).c_str(), 1, INT32_MAX, 0);
  s.transIdx = ParseDialogNumber(number(DID_TRANSIDX).c_str(), 0, kMaxTransparentIndex, -1);
  s.maxColors = ParseDialogNumber(number(DID_MAXCOLORS).c_str(), kMinColorLimit, kMaxColorLimit, -1);

  s.paletteName = QueryFieldText(hwnd, DID_PALETTENAME, kPaletteBuffer);
  // An empty name skips the lookup and does not count as missing, so paletteData keeps its initial
  // value.
  s.paletteMissing = !s.paletteName.empty() && !LoadNamedPalette(s.paletteName, s.paletteData);

  // Remembered for the next dialog; an invalid number leaves the last valid one.
  data.gifFileName = gifFileName;
  data.cellComment = cellComment;
  data.gifComment = gifComment;
  data.numFrames = s.numFrames;
  data.cycle = s.cycle;
  data.skipSimilarLocals = s.skipSimilarLocals;
  data.remap = s.remap;
  // With 5 remembered, typing "abc" leaves 5 in the record while s.numCycles stays nullopt, so the
  // caller still sees the bad entry. A blank that is allowed does have a value and replaces the
  // old one: emptying sizeW stores 0.
  data.numCycles = s.numCycles.value_or(data.numCycles);
  data.delay = s.delay.value_or(data.delay);
  data.sizeW = s.sizeW.value_or(data.sizeW);
  data.sizeH = s.sizeH.value_or(data.sizeH);
  data.transIdx = s.transIdx.value_or(data.transIdx);
  data.maxColors = s.maxColors.value_or(data.maxColors);
  // A name whose file was not found is not remembered.
  if (!s.paletteMissing) data.paletteName = s.paletteName;

  s.gifFileName = data.gifFileName;
  s.cellComment = data.cellComment;
  s.gifComment = data.gifComment;
  // No control shows this; it comes from the record unchanged.
  s.stateFile = data.stateFile;
  return s;
}
