// agif build inside the bridge, on frames GIMP read and wrote as PNG files:
// the options are parsed by agif's own command line and the frames go
// through the same stages, so the same frames give the same bytes.
#pragma once

#include <string>
#include <vector>

#include "host/call/Progress.h"

struct BridgeBuild {
  std::string options;  // agif build's options, one text split as a shell splits words
  // The options name the images too (tools/gimp-build.sh): the frames take
  // their place. Else options that name an image are refused.
  bool inputsInOptions = false;
  std::string gif;                   // where the GIF goes, in place of any -o
  std::vector<std::string> frames;   // the frame files, in order
  std::vector<long long> delaysMs;   // a frame's own delay, < 0: the build's
  bool framesAsShown = false;        // each frame is what a viewer shows (BuildOptions::framesAsShown)
};

struct BridgeOutcome {
  int status = 0;   // agif build's exit status
  std::string said;  // what it wrote on standard error, notes and messages
};

// Words of `text` as a shell splits them (quotes and backslashes), nothing
// expanded or run. False with `error` set for an unclosed quote.
bool SplitOptions(const std::string& text, std::vector<std::string>& words, std::string& error);

// Runs the build, its progress told to `progress` (0..1).
BridgeOutcome RunBridgeBuild(const BridgeBuild& build, ProgressSink progress);
