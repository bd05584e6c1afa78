// Transparent pixels in a GIF show what the frames before drew there: frames
// are drawn over each other, and nothing clears frame 1. A frame 1 with
// transparent pixels of its own is a shape on nothing, and a later frame that
// is transparent where that shape was shows it still: the trail that
// surprises people who move a sprite over transparency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/call/HostPicture.h"
#include "host/call/PixelBits.h"

// Frame 1's transparent pixels, a bit a pixel from its top row (set: a
// hole); `mask` is empty when it has none, so that no later frame is looked at.
struct FirstFrameHoles {
  int32_t width = 0, height = 0;
  PixelBits mask;
};
FirstFrameHoles HolesOfFirstFrame(const HostPicture& first, bool holes);

// True when `frame`, of frame 1's size, is transparent where frame 1 is not.
bool ShowsFrameOneThrough(const FirstFrameHoles& first, const HostPicture& frame, bool holes);
