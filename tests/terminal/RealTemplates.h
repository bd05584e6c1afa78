// The plug-ins' own dialog templates, found as the host finds them: the
// plug-in is opened with dlopen and registered, and its module handle leads
// to the template. (Registering Add Still deletes a state file in the current
// directory.)
#pragma once

#include <string>

#include "pm/Resources.h"

// The template `id` of the plug-in file `name` in AGIF_PLUGIN_DIR; null, with
// the reason in `why`, when the plug-in or the template is not there.
const PmDialogTemplate* RealTemplate(const std::string& name, ULONG id, std::string& why);

// The folder that holds agif, libpm.so and the plug-ins.
std::string BinDir();
