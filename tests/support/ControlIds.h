// The dialog controls the tests type into, by the ids the hosts and scripts
// use (written out, so that a changed id in the dialog headers shows).
#pragma once

#include "pm/pm.h"

// Dialog 100 (Add Still).
constexpr USHORT kFileName = 855, kFrames = 862, kLoops = 857, kStillDelay = 104, kPalette = 108, kTransIdx = 110,
                 kStillMaxColors = 106, kSizeW = 113, kSizeH = 114;
// Dialog 200 (Add Motion).
constexpr USHORT kX = 204, kY = 201, kAutoCrop = 206, kExpand = 203, kMotionDelay = 209, kMotionMaxColors = 211,
                 kComment = 205, kRestoreBackground = 212, kRestorePrevious = 213;
