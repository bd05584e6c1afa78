// Holding back what a plug-in writes on standard error while it runs, so that
// the host can print the plug-in's messages first and its diagnostics after.
#pragma once

#include <cstdio>
#include <string>

struct StderrCapture {
  int savedFd = -1;         // the real standard error, meanwhile
  std::FILE* file = nullptr;
};

// Points descriptor 2 at a temporary file. Returns false (and changes nothing)
// when that cannot be done; the output then simply goes where it always goes.
bool BeginStderrCapture(StderrCapture& capture);
// Puts descriptor 2 back and returns what was written meanwhile.
std::string EndStderrCapture(StderrCapture& capture);
