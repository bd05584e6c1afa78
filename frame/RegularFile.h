// Opening a file that must be a plain file (a palette, a name being tested). A
// FIFO or a device given such a name is never opened, so nothing waits for a
// peer or acts on a device, and a folder is not a file.
#pragma once

// Opens `path` with `flags` when it is a regular file, else returns -1 with
// errno EISDIR (a folder) or EINVAL (anything else that is not a regular
// file), or the error of stat or open. The descriptor returned blocks as usual.
int OpenRegularFile(const char* path, int flags);
