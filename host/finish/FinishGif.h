// Finishing a GIF the plug-ins wrote: the same frames as a viewer shows them,
// in a file no larger, usually smaller (one global colour table where the
// colours fit, local tables only where cheaper, every image coded again).
// Everything else stays: screen, background, looping, comments, every
// frame's timing, disposal, place and transparency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Nothing to choose yet; joining runs and sprite disposal will add theirs.
struct FinishOptions {};

// True with `out` the finished GIF, or `in` itself when finishing would not
// make it smaller or the GIF is one the finisher leaves (interlaced frames,
// no frames). False with `error` set when giflib cannot read `in`.
bool FinishGif(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, const FinishOptions& options,
               std::string& error);
