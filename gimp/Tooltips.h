// Tooltips on the dialogs' fields: the unit and the range the plug-in takes,
// which the dialogs' own labels do not say.
#pragma once

#include <gtk/gtk.h>

// The tooltip of control `id` of either dialog, null when it has none.
const char* FieldTooltip(unsigned id);

// Gives every field of `window` (a dialog of the GTK front end) its tooltip.
void AddTooltips(GtkWindow* window);
