// Dialog templates for the terminal's own tests, shaped like the plug-ins'
// two dialogs (same sizes, controls and groups, positions of our choosing),
// and a few awkward ones.
#pragma once

#include "pm/FrontEnd.h"
#include "pm/Resources.h"

// The resources of the sample module: dialogs 100 and 200 as above, 300 (a
// small dialog), 400 (labels tight against their fields, a group in a group).
const PmModuleResources* SampleResources();

// The view of a template as a freshly opened dialog would give it (texts as
// in the template, nothing checked).
PmDialogView ViewOfTemplate(const PmDialogTemplate& dlg);
