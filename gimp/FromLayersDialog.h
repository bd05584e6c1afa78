// The Animated GIF from Layers dialog (GTK, GIMP's own look): the GIF's
// file with a chooser, loops, the delay and disposal of untagged layers, the
// colours, and any further agif build options.
#pragma once

#include <string>

#include "gimp/FromLayersEntries.h"

// Shows `entries`; true with them changed when OK was pressed. Browse...
// starts where the file would go: a name without a folder in `imageFolder`.
bool RunFromLayersDialog(FromLayersEntries& entries, const char* title, const std::string& imageFolder);
