// Where the finished GIF goes. A regular file (or a name that does not exist
// yet) is written under a temporary name in the same folder and renamed over
// the target only when the whole file is written, so a failure leaves any
// earlier file of that name untouched; a device or pipe is written directly.
// A name for an open descriptor (/dev/stdout, /dev/fd/N, /proc/PID/fd/N) is
// written through that descriptor, whatever file is behind it, when it is one
// that the caller handed this process (anim/HandedDescriptors.h); any other
// descriptor of its own cannot be opened. Nothing here waits for a reader.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "gif/GifWriter.h"

// Whether the GIF can go to `name`: an existing file that can be read, a new
// name whose folder takes a file, a handed descriptor open for writing. Add
// Still asks before it starts an animation; a host that writes the GIF
// itself asks before it starts its work.
bool GifFileNameUsable(const std::string& name);

// `write` gets the open stream (null when it could not be opened) and returns
// what the GIF writer made of it; a failure to close, sync or rename is
// GifWriteError::Io.
// The temporary name of attempt `attempt` of process `pid` in `folder`:
// ".agif-PID-N.tmp", short whatever the target is called.
std::string GifTempName(const std::string& folder, long pid, int attempt);

// `beforeRename`, for tests, is called with the temporary name just before it
// is renamed over the target.
GifWriteError WriteGifOutput(const std::string& target, const std::function<GifWriteError(FILE*)>& write,
                             const std::function<void(const std::string&)>& beforeRename = nullptr);
