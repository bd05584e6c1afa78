// The host's workers: every task of a batch runs once, batches started from
// tasks of other batches finish, and a batch never runs more tasks at once
// than it allows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "host/prep/Workers.h"

namespace {

TEST(WorkersTest, EveryTaskRunsOnceWithinItsLimit) {
  const struct {
    size_t count, most;
  } cases[] = {{0, 4}, {1, 4}, {7, 1}, {64, 3}, {200, SIZE_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " tasks, at most " + std::to_string(c.most));
    std::vector<std::atomic<int>> runs(c.count);
    std::atomic<size_t> running{0}, mostSeen{0};
    RunOnWorkers(
        c.count,
        [&](size_t i) {
          const size_t now = ++running;
          for (size_t seen = mostSeen; now > seen && !mostSeen.compare_exchange_weak(seen, now);) {
          }
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          ++runs[i];
          --running;
        },
        0, c.most);
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i], 1) << "task " << i;
    EXPECT_LE(mostSeen.load(), c.most);
  }
}

// Frames are prepared as tasks that run batches of their own (their stripes),
// more of them than there are workers: all of them finish.
TEST(WorkersTest, BatchesStartedFromTasksFinish) {
  const size_t frames = 3 * WorkerThreads() + 2, stripes = 9;
  std::vector<std::promise<size_t>> done(frames);
  for (size_t f = 0; f < frames; ++f)
    RunLater(f, [&done, f, stripes] {
      std::atomic<size_t> sum{0};
      RunOnWorkers(stripes, [&](size_t s) { sum += s + 1; }, f, 4);
      done[f].set_value(sum);
    });
  for (size_t f = 0; f < frames; ++f) {
    std::future<size_t> sum = done[f].get_future();
    ASSERT_EQ(sum.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "frame " << f;
    EXPECT_EQ(sum.get(), stripes * (stripes + 1) / 2) << "frame " << f;
  }
}

}  // namespace
