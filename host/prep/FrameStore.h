// Frames read once and kept for the pass that makes the cells: the first
// pass over the images (repeats, colours) reads and resizes each one, and the
// cells are cut from what it kept, so no image is decoded twice. A frame is
// kept in a file of its own in the build's private folder, as the host holds
// it (blue, green, red, bottom row first), and the file goes when it is taken.
#pragma once

#include <cstddef>
#include <string>

#include "host/prep/FramePrep.h"

struct FrameStore {
  std::string folder;  // "" keeps nothing: the frames are read from their images
};

// "frame<N>.raw": whether `name` is one of the files a store keeps.
bool MatchesStoredFrameName(const char* name);

bool KeepFrame(const FrameStore& store, size_t index, const PreparedFrame& frame, std::string& error);
// The frame kept as `index`, its file removed.
PreparedFrame TakeKeptFrame(const FrameStore& store, size_t index);
