// Opening a file that must be a plain file (a palette, the state file). A FIFO
// or a device given such a name is never opened in a way that can wait for a
// peer or take a terminal, and a folder is not a file.
#pragma once

// Opens `path` (relative to `dirFd`, or AT_FDCWD) with `flags` when it is a
// regular file, else returns -1 with errno EISDIR (a folder) or EINVAL
// (anything else that is not a regular file), or the error of the open.
// The descriptor returned blocks as usual.
int OpenRegularFileAt(int dirFd, const char* path, int flags);
int OpenRegularFile(const char* path, int flags);

// By stat only, without opening: 1 when `path` is a regular file, 0 when it
// exists and is something else, -1 when it cannot be reached.
int IsRegularFile(const char* path);
