// A run's first frame in a joined GIF: a later run brings again the blocks
// the plug-ins write once per file (the looping block, the GIF comment) just
// before its first frame, and every run's first frame may need a disposal
// that Add Still cannot set.
#pragma once

#include <string>

#include "host/finish/GifRecords.h"

// Drops from a later run's first frame the looping block and the first
// comment whose text is `gifComment` (nothing for ""). The plug-ins write the
// GIF comment just before the first frame's own comment, so the bytes alone
// cannot tell one lone comment's kind: the host names it.
void DropFileBlocks(GifRecordFrame& first, const std::string& gifComment);

// The frame's disposal (0..7 as stored; 0 without a graphic control).
int DisposalOf(const GifRecordFrame& f);

// Sets the frame's disposal, adding a graphic control of no delay when it has
// none. True when that changed the frame.
bool SetDisposal(GifRecordFrame& f, int disposal);
