// Holding back what a plug-in writes on standard error while it runs, so that
// the host can print the plug-in's messages first and its diagnostics after.
#pragma once

#include <cstdio>
#include <string>

struct StderrCapture {
  std::FILE* saved = nullptr;  // the real standard error stream, meanwhile
  std::FILE* file = nullptr;
};

// Points the standard error stream at a temporary file. Descriptor 2 is left
// as it is: a GIF written to /dev/stderr still reaches it, and so does what is
// written to the descriptor itself (a sanitizer's report). Returns false (and
// changes nothing) when that cannot be done; the output then simply goes where
// it always goes.
bool BeginStderrCapture(StderrCapture& capture);
// Puts the stream back and returns what was written to it meanwhile.
std::string EndStderrCapture(StderrCapture& capture);

// Everything written on descriptor 2 meanwhile, whatever writes it (the C
// stream, C++'s std::cerr, a plug-in's own capture passing its text on): for
// a host that runs a whole build in its process and tells the person what
// it said (the GIMP bridge).
struct DescriptorCapture {
  std::FILE* file = nullptr;
  int saved = -1;  // descriptor 2 as it was
};
// Leaves everything as it is when the capture cannot start.
void BeginDescriptorCapture(DescriptorCapture& capture);
std::string EndDescriptorCapture(DescriptorCapture& capture);
