// Where the finished GIF goes. A regular file (or a name that does not exist
// yet) is written under a temporary name in the same folder and renamed over
// the target only when the whole file is written, so a failure leaves any
// earlier file of that name untouched; a device or pipe is written directly.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// `write` gets the open stream (null when it could not be opened) and returns
// nullptr on success or its failure text; a failure to close or rename gives
// "File i/o error".
const char* WriteGifOutput(const std::string& target, const std::function<const char*(FILE*)>& write);
