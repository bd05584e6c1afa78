// The interactive front end: every modal dialog and message box is drawn on the
// controlling terminal (/dev/tty) for a person to fill in. Curses starts when
// the first dialog or box opens and gives the terminal back when the last one
// has closed, and while an action works (the wait pointer is up), so that the
// program's own output, a progress bar say, shows between dialogs.
#pragma once

#include <vector>

#include "pm/FrontEnd.h"
#include "pm/ScriptedFrontEnd.h"

// Installs the terminal front end in libpm. False, and nothing installed, when
// the program has no controlling terminal or its type (TERM) is unknown.
PMCXX bool PmTerminalInstall();

// Gives the terminal back and restores libpm's default front end.
PMCXX void PmTerminalUninstall();

// Steps played into the next dialog that opens, before the person sees it:
// what the command line already says goes into the fields this way. Only
// PM_TYPE, PM_CHECK, PM_CLICK and PM_SPIN are taken; pressing Enter or closing
// is the person's to do.
PMCXX void PmTerminalPrefill(const std::vector<PmScriptAction>& actions);
