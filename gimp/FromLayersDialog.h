// The Animated GIF from Layers dialog (GTK, GIMP's own look): the GIF's
// file with a chooser, loops, the delay and disposal of untagged layers, the
// colours, and any further agif build options.
#pragma once

#include "gimp/FromLayersEntries.h"

// Shows `entries`; true with them changed when OK was pressed.
bool RunFromLayersDialog(FromLayersEntries& entries, const char* title);
