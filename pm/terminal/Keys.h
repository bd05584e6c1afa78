// Reading one key from the terminal. Alt+letter arrives as Esc followed by the
// letter; a lone Esc is Esc.
#pragma once

#include "pm/terminal/Key.h"

// Waits for the next key on the current screen. A terminal that has gone away
// reads as TERM_KEY_GONE.
TermKey TermReadKey();
