// One dialog template drawn as a GTK2 window: a fixed layout of the
// template's controls (dialog units scaled to pixels, rows counted from the
// top), mnemonics, radio groups, the default button and the Tab order of the
// terminal front end; and the two ways between the widgets and the dialog's
// controls: showing what the dialog holds, and taking what the person did.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "pm/FrontEnd.h"

// The key under which every widget carries its control id (g_object_get_data).
constexpr const char* kGtkControlIdKey = "pm-control-id";

struct GtkDialogWindow {
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  std::map<USHORT, GtkWidget*> widgets;  // the control's own widget (for a field: the entry or text view)
  std::map<USHORT, GtkWidget*> placed;   // what sits in the layout (a multi-line field's scrolled window)
};

// Where the window's events go: a push button's "clicked", the window's
// "delete-event" and "key-press-event", each with `data`.
struct GtkDialogSignals {
  GCallback clicked;
  GCallback deleted;
  GCallback keyPressed;
  gpointer data;
};

// Makes the (hidden) window for `view`; `outer`, when not null, is the
// dialog it opens over.
void GtkBuildDialogWindow(GtkDialogWindow& d, const PmDialogView& view, GtkWindow* outer,
                          const GtkDialogSignals& signals);

// The widgets show the controls of `view` (the dialog's procedure may have
// changed a field since the person last saw it).
void GtkShowFields(const GtkDialogWindow& d, const PmDialogView& view);

// What the person typed, ticked and picked goes into dialog `hwnd`, field by
// field, as typing and clicking would.
void GtkTakeFields(HWND hwnd, const GtkDialogWindow& d);

// "C~reate" becomes GTK's "C_reate"; an underscore of the text stays one.
std::string GtkMnemonicText(const std::string& raw);
