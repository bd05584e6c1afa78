// Temporary files written beside a target and renamed over it when complete.
// Each is locked by the call that writes it, so that the next call that makes
// one of the same kind can tell those of killed calls (older than itself and
// no longer locked) and remove them.
#pragma once

#include <ctime>
#include <string>

// The moment a call starts; files it finds older than that are not its own.
struct timespec CallStartTime();

// Creates `path` (it must not exist yet) for writing and locks it. Returns the
// descriptor, or -1 with errno set (EEXIST: the name is taken, try another).
int CreateLockedTempFile(const std::string& path);

// Removes the files in `folder` whose names start with `prefix` and end with
// `suffix`, when older than `callStart` and not locked by a living call.
void RemoveStaleTempFiles(const std::string& folder, const char* prefix, const char* suffix,
                          const struct timespec& callStart);
