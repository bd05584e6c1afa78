// The frames' delays when images bring their own (GIMP's layer tags): each
// frame starts at the hundredth nearest its images' start, repeats add their
// images' times, and no delay passes what a GIF stores.
#include <gtest/gtest.h>

#include "host/cli/BuildTiming.h"

namespace {

TEST(BuildTiming, ImagesOwnDelaysKeepTheirTimes) {
  struct Case {
    const char* name;
    std::vector<FrameRun> runs;
    std::vector<long long> ownMs;
    std::vector<long long> delays;
  };
  const Case cases[] = {
      {"own and the build's", {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {200, -1, 50}, {200, 100, 50}},
      {"a zero delay is a delay", {{0, 1, 0}, {1, 1, 0}}, {0, -1}, {0, 100}},
      // 30 + 45 ms start the next frame at 75, on the hundredth 80; it ends at 175 (180).
      {"repeats add their times", {{0, 2, 0}, {2, 1, 0}}, {30, 45, -1}, {80, 100}},
      {"longer than a GIF stores", {{0, 1, 0}, {1, 1, 0}}, {700000, 20}, {kLongestDelayMs, 20}},
      {"a repeat past the longest splits between its images", {{0, 2, 0}}, {600000, 100000}, {600000, 100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameTiming timing;
    timing.imageMs = 100;
    timing.typed = true;
    timing.ownMs = c.ownMs;
    std::vector<long long> delays;
    for (const FrameRun& run : TimedRuns(c.runs, timing)) delays.push_back(run.delayMs);
    EXPECT_EQ(delays, c.delays);
  }
}

}  // namespace
