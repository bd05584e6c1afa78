// Filling the dialogs at their start and reading them back when OK is pressed.
#pragma once

#include <optional>
#include <string>

#include "anim/Settings.h"
#include "plugin/EffectDialogData.h"
#include "plugin/PluginApi.h"

// The number rule of the dialog fields: "%d"-style conversion (leading blanks,
// optional sign, digits; the rest ignored), then the range, then the blank rule:
// an empty text gives `blank`, or is invalid when the field has no blank value.
// Numbers beyond 32 bits are out of range.
NumberEntry ParseDialogNumber(const char* text, int32_t low, int32_t high, std::optional<int32_t> blank);

int32_t QueryNumericSpinButton(HWND hwndDialog, ULONG id);

// One field at a time: its text read through a buffer of `bufferSize` bytes (so
// at most bufferSize - 1 characters), and shown with a text limit.
std::string QueryFieldText(HWND hwndDialog, ULONG id, size_t bufferSize);
void ShowFieldText(HWND hwndDialog, ULONG id, const std::string& text, int textLimit);
// A number as "%d", or an empty field when it is the field's blank value.
void ShowFieldNumber(HWND hwndDialog, ULONG id, int32_t value, bool hasBlank, int32_t blankValue, int textLimit);
int32_t QueryCheck(HWND hwndDialog, ULONG id);
void ShowCheck(HWND hwndDialog, ULONG id, int32_t value);

// Dialog 100 (Add Still).
void FillStillDialog(HWND hwndDialog, StillDialogData& data);
StillSettings GetAGIF1Stuff(EffectRequest* request);

// Dialog 200 (Add Motion). The position starts from the host's offsets (and is
// stored into `data`); the counter shows framesStored + 1 and numFrames as read
// from the state file now, or "?/?" when it cannot be read.
void FillMotionDialog(HWND hwndDialog, MotionDialogData& data, const EffectRequest& request);
MotionSettings GetAGIF2Stuff(EffectRequest* request);
