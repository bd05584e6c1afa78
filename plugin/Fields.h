// Filling the dialogs at their start and reading them back when OK is pressed.
#pragma once

#include "plugin/EffectDialogData.h"
#include "plugin/PluginApi.h"
#include "plugin/Settings.h"

// The number rule of the dialog fields: "%d"-style conversion, then the range,
// then the blank rule. `blankValue` applies only when `mayBeBlank`.
int32_t ParseDialogNumber(const char* text, int64_t low, int64_t high, bool mayBeBlank, int32_t blankValue,
                          int32_t invalidValue);

int32_t QueryNumericSpinButton(HWND hwndDialog, ULONG id);

// Dialog 100 (Add Still).
void FillStillDialog(HWND hwndDialog, StillDialogData& data);
StillSettings GetAGIF1Stuff(EffectRequest* request);

// Dialog 200 (Add Motion). The counter shows framesStored + 1 and numFrames as
// read from the state file now.
void FillMotionDialog(HWND hwndDialog, MotionDialogData& data, const EffectRequest& request);
MotionSettings GetAGIF2Stuff(EffectRequest* request);
