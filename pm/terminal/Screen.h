// The curses session on the controlling terminal. It is opened on /dev/tty, so
// that a program whose standard output goes to a file or a pipe still shows
// its dialogs, and it is left between dialogs, so that the program can write
// to the terminal as usual.
#pragma once

// Opens the terminal device; false when there is none or its type (TERM) is
// unknown. Does not start curses yet.
bool TermScreenOpen();
// Starts curses, or takes it up again after TermScreenLeave. False when the
// terminal cannot be used (no device, unknown terminal type).
bool TermScreenEnter();
// Gives the terminal back to the program (the screen as it was before curses).
void TermScreenLeave();
// Ends curses for good and closes the device.
void TermScreenClose();
