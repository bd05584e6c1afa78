// The windowed front end: every modal dialog of libpm is drawn from its
// template as a GTK2 window (group boxes, labels, entry and multi-line
// fields, check boxes, radio groups, spin buttons with their limits, push
// buttons with the default one, mnemonics, the Tab order of the terminal front
// end), and every message box is a modal GTK message dialog over it. It is a
// library of its own, so that a host without a display never links GTK.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <vector>

#include "pm/FrontEnd.h"
#include "pm/ScriptedFrontEnd.h"

// Installs the front end in libpm. GTK must be initialised (gtk_init_check)
// first; false, and nothing installed, when it is not.
bool PmGtkInstall();
// Restores libpm's default front end; closes any window still open.
void PmGtkUninstall();

// Steps played into the next dialog that opens, before it is shown (the
// remembered entries, say). PM_TYPE, PM_CHECK, PM_CLICK and PM_SPIN are taken.
void PmGtkPrefill(const std::vector<PmScriptAction>& actions);

// The fields as they stood the last time the default button was pressed in a
// dialog of this front end (what a dialog remembers); false when it never was.
bool PmGtkLastOkView(PmDialogView& view);

// Called with each new dialog window before it is shown (a host makes it
// transient for its own window); null for none.
void PmGtkSetWindowHook(void (*hook)(GtkWindow* window));

// For tests and scripted drivers: called from the main loop each time the
// front end waits for the person, with the dialog that waits; null for none.
void PmGtkSetWaitHook(void (*hook)(void* context, HWND hwndDlg), void* context);

// The window of an open dialog and the widget of one of its controls (found
// by control id), null when there is none.
GtkWidget* PmGtkDialogWindow(HWND hwndDlg);
GtkWidget* PmGtkControlWidget(HWND hwndDlg, USHORT id);
// The message dialog on show now, null when none.
GtkWidget* PmGtkMessageDialog();
