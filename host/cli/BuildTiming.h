// When each frame of a build shows, and for how long. A GIF stores a delay in
// hundredths of a second, so a frame rate whose frame is not a whole number
// of them is kept by frames whose delays alternate (80 and 90 ms for 12 a
// second): each frame starts at the hundredth nearest its true time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A frame of a build: a run of images that show the same picture (an image
// that repeats the one before it shows nothing new, and its time goes to the
// frame before it).
struct FrameRun {
  size_t first = 0;  // index into the images
  size_t count = 1;
  long long delayMs = 0;  // a whole number of hundredths, at most kLongestDelayMs
};

// The longest delay a GIF frame stores: 65535 hundredths.
extern const long long kLongestDelayMs;

// How long an image shows, in milliseconds, and whether the host types each
// frame's delay itself (else the Delay field is typed as the user gave it,
// or not at all).
struct FrameTiming {
  double imageMs = 1000;  // the dialogs' own first delay
  bool typed = false;
  // An image's own time where it has one (>= 0; a GIMP layer's "(NNNms)"),
  // else imageMs. The frames start at the hundredth nearest each image's
  // start, as for a steady rate.
  std::vector<long long> ownMs;
  std::string note;       // how the rate is kept, for -v
};

// --fps N, --delay TEXT (a number, else typed as it is) or, for the maker,
// its own rate.
FrameTiming TimingOf(std::optional<int> fps, const std::optional<std::string>& delay, std::optional<int> makerFps);

// The runs' delays from their images' times, each run longer than a frame
// can show split into frames of at most kLongestDelayMs (the part after the
// first shows the same picture again: a one-pixel frame that changes
// nothing). An image longer than that alone is cut to it.
std::vector<FrameRun> TimedRuns(const std::vector<FrameRun>& runs, const FrameTiming& timing);

// When frames of `imageMs` are shorter than browsers show (they show a frame
// under 20 ms for 100 ms): a note saying so, else "".
std::string ShortFrameNote(double imageMs);

// The delay text a field is typed with.
std::string DelayText(long long ms);
