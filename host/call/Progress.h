// The progress bar that ReportProgress drives: a line on the terminal, redrawn
// in place, for the frame being worked on.
#pragma once

#include <cstdint>
#include <string>

#include "pm/pm.h"

// Where the bar goes: `fd` is drawn on only when `enabled` (the caller decides:
// a terminal, and no -q).
void ProgressSetup(bool enabled, int fd);
// A host with a bar of its own (GIMP's) is told the build's progress, 0..1,
// instead of the terminal bar being drawn; null puts the terminal back.
using ProgressSink = void (*)(double done);
void ProgressSetSink(ProgressSink sink);
// The frame that the next reports belong to; `numFrames` 0 leaves "frame k of n"
// out, else the bar covers the whole build.
void ProgressStartFrame(int frame, int numFrames);
// The host's ReportProgress callback: 0..99 redraws the bar, -1 clears it.
int32_t ReportProgressToBar(int32_t percent, uint32_t progressContext);
// The host's NotifyDialogOpened callback.
int32_t NotifyDialogOpenedToHost(HWND hwndDialog);

// One line of the bar (without the leading carriage return), `width` cells wide.
std::string ProgressLine(int percent, int frame, int numFrames, int width);
