// The controls of the two dialogs (100: Add Still, 200: Add Motion) that the
// command line types into, by the plug-ins' own control ids.
#pragma once

#include "plugin/DLGAGIF1.h"
#include "plugin/DLGAGIF2.h"
#include "pm/pm.h"

enum : USHORT {
  kButtonOk = DID_OK,
  kButtonCancel = DID_CANCEL,
  // Dialog 100
  kStillFile = DID_GIFFILENAME,
  kStillFrames = DID_NUMFRAMES,
  kStillCycle = DID_CYCLE,
  kStillLoops = DID_NUMCYCLES,
  kStillDelay = DID_DELAY,
  kStillPalette = DID_PALETTENAME,
  kStillTransparentIndex = DID_TRANSIDX,
  kStillRemap = DID_REMAP,
  kStillSkipSimilarLocals = DID_SKIPSIMILARLOCALS,
  kStillMaxColors = DID_MAXCOLORS,
  kStillSizeW = DID_SIZEW,
  kStillSizeH = DID_SIZEH,
  kStillCellComment = DID_CELLCOMMENT,
  kStillGifComment = DID_GIFCOMMENT,
  // Dialog 200
  kMotionX = DID_XPOS,
  kMotionY = DID_YPOS,
  kMotionAutoCrop = DID_AUTOCROP,
  kMotionExpand = DID_EXPANDANDSTORE,
  kMotionDelay = DID_MOTIONDELAY,
  kMotionMaxColors = DID_MOTIONMAXCOLORS,
  kMotionComment = DID_COMMENT,
  kMotionDisposeUnspecified = DID_DISPOSEUNSPECIFIED,
  kMotionDisposeNone = DID_DONTDISPOSE,
  kMotionDisposeBackground = DID_RESTOREBACKGROUND,
  kMotionDisposePrevious = DID_RESTOREPREVIOUS,
};
