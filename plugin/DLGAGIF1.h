// Dialog 100 (Add Still): the dialog's id and the ids of its controls.
#pragma once

#define DLG_AGIF1 100

#define DID_NONE 65535  // labels that nothing refers to

#define DID_ANIMATION_GROUP 553
#define DID_NUMFRAMES_LABEL 158
#define DID_COLORMAPS_GROUP 555
#define DID_FILENAME_LABEL 561
#define DID_CELL_GROUP 102
#define DID_DELAY_LABEL 103
#define DID_PALETTE_LABEL 105
#define DID_GIFFILENAME 855
#define DID_SIZE_LABEL 109
#define DID_NUMFRAMES 862
#define DID_CYCLE 863
#define DID_NUMCYCLES 857
#define DID_SIZEW 113
#define DID_TIMES_LABEL 557
#define DID_SIZEH 114
#define DID_PALETTENAME 108
#define DID_REMAP 112
#define DID_TRANSIDX 110
#define DID_SKIPSIMILARLOCALS 858
#define DID_DELAY 104
#define DID_GIFCOMMENT 101
#define DID_CELLCOMMENT 859
#define DID_MAXCOLORS 106
