#include "host/cli/BuildTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/call/FieldScript.h"
#include "plugin/Limits.h"

const long long kLongestDelayMs = kMaxDelayMs;

namespace {

// The hundredth nearest `ms`, in milliseconds.
long long OnHundredths(double ms) { return std::llround(ms / 10.0) * 10; }

std::string RateNote(const char* given, double imageMs) {
  const long long low = (long long)(imageMs / 10.0) * 10, high = low + 10;
  char text[240];
  std::snprintf(text, sizeof text,
                "note: %s: a frame shows for %.4g ms, which is not a whole number of hundredths of a second (what a "
                "GIF stores), so delays of %lld and %lld ms alternate to keep the rate",
                given, imageMs, low, high);
  return text;
}

}  // namespace

FrameTiming TimingOf(std::optional<int> fps, const std::optional<std::string>& delay, std::optional<int> makerFps) {
  FrameTiming timing;
  long long ms = 0;
  if (fps) {
    timing.imageMs = 1000.0 / *fps;
    timing.typed = true;
    if (std::fmod(timing.imageMs, 10.0) != 0) timing.note = RateNote(("--fps " + std::to_string(*fps)).c_str(), timing.imageMs);
  } else if (delay) {
    // Text that is not a number is typed as it is, for the dialog to refuse.
    timing.typed = makerFps && LeadingNumber(*delay, ms) && ms >= 0 && ms <= kLongestDelayMs;
    if (timing.typed) {
      timing.imageMs = double(ms);
      if (ms % 10 != 0 && ms >= 10) timing.note = RateNote(("--delay " + *delay).c_str(), timing.imageMs);
    }
  } else if (makerFps) {
    timing.imageMs = 1000.0 / *makerFps;
    timing.typed = true;
  }
  return timing;
}

std::vector<FrameRun> TimedRuns(const std::vector<FrameRun>& runs, const FrameTiming& timing) {
  const double ms = timing.imageMs;
  // Each image's start: its number of frames' times, or the times of the
  // images before it where they have their own.
  size_t images = 0;
  for (const FrameRun& run : runs) images = std::max(images, run.first + run.count);
  std::vector<double> start(images + 1, 0.0);
  for (size_t i = 0; i < images; ++i) {
    const long long own = i < timing.ownMs.size() ? timing.ownMs[i] : -1;
    start[i + 1] = timing.ownMs.empty() ? double(i + 1) * ms
                                        : start[i] + std::min(double(kLongestDelayMs), own >= 0 ? double(own) : ms);
  }
  // A frame shows as many images of a run as fit in the longest delay, one
  // at least; a part's rounded delay may pass the longest by up to half a
  // hundredth, which the field's limit takes off.
  std::vector<FrameRun> timed;
  for (const FrameRun& run : runs)
    for (size_t done = 0; done < run.count;) {
      size_t count = 1;
      const size_t first = run.first + done;
      while (done + count < run.count && start[first + count + 1] - start[first] <= double(kLongestDelayMs)) ++count;
      timed.push_back(FrameRun{first, count,
                               std::min(kLongestDelayMs, OnHundredths(start[first + count]) - OnHundredths(start[first]))});
      done += count;
    }
  return timed;
}

std::string ShortFrameNote(double imageMs) {
  if (imageMs >= 20) return "";
  char text[200];
  std::snprintf(text, sizeof text,
                "note: a frame shows for %.4g ms, but browsers show a frame shorter than 20 ms for 100 ms; "
                "--fps 50 is the most they play",
                imageMs);
  return text;
}

std::string DelayText(long long ms) { return std::to_string(std::min(ms, kLongestDelayMs)); }
