// Dialog 200 (Add Motion): the dialog's id and the ids of its controls. The
// names differ from dialog 100's where the ids do, so both headers can be used
// together.
#pragma once

#define DLG_AGIF2 200

#define DID_NONE 65535  // labels that nothing refers to

#define DID_MOTIONCELL_GROUP 553
#define DID_POSITION_LABEL 557
#define DID_AUTOCROP 206
#define DID_XPOS 204
#define DID_YPOS 201
#define DID_COUNTER 202
#define DID_MOTIONDELAY_LABEL 207
#define DID_EXPANDANDSTORE 203
#define DID_MOTIONDELAY 209
#define DID_COMMENT 205
#define DID_DISPOSAL_GROUP 208
#define DID_DISPOSEUNSPECIFIED 215
#define DID_DONTDISPOSE 214
#define DID_RESTOREBACKGROUND 212
#define DID_RESTOREPREVIOUS 213
#define DID_MOTIONMAXCOLORS_LABEL 210
#define DID_MOTIONMAXCOLORS 211
