// The ordered queue: items made on many threads come out in order, every one
// once; no more are claimed than the window and the making limit allow; Stop
// wakes whoever waits, and what was put before it can still be taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/OrderedQueue.h"

namespace {

void Raise(std::atomic<size_t>& most, size_t now) {
  for (size_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
  }
}

TEST(OrderedQueueTest, ClaimedItemsComeOutInOrderWithinTheirLimits) {
  const struct {
    size_t count, window, making, producers;
  } cases[] = {{0, 1, 1, 2}, {1, 1, 1, 1}, {50, 1, 1, 4}, {200, 3, 2, 6}, {200, 8, SIZE_MAX, 5}, {64, 64, 3, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, window " + std::to_string(c.window) + ", making " +
                 std::to_string(c.making));
    OrderedQueue<size_t> queue(c.count, c.window, c.making);
    std::atomic<size_t> making{0}, mostMaking{0}, mostAhead{0};
    std::vector<std::thread> producers;
    for (size_t p = 0; p < c.producers; ++p)
      producers.emplace_back([&] {
        size_t index = 0;
        while (queue.Claim(index)) {
          const size_t now = ++making;
          Raise(mostMaking, now);
          // The consumer has let go of Popped() items at least; this one is ahead of them.
          const size_t popped = queue.Popped();
          Raise(mostAhead, index + 1 - std::min(index + 1, popped));
          std::this_thread::yield();
          --making;
          queue.Put(index, index * 7);
        }
      });
    for (size_t i = 0; i < c.count; ++i) {
      size_t item = 0;
      ASSERT_TRUE(queue.Take(item)) << "item " << i;
      EXPECT_EQ(item, i * 7);
    }
    size_t more = 0;
    EXPECT_FALSE(queue.Take(more));  // none left
    for (std::thread& t : producers) t.join();
    EXPECT_LE(mostMaking.load(), c.making);
    EXPECT_LE(mostAhead.load(), c.window);
  }
}

// Items put out of order, without claims, by whoever has them.
TEST(OrderedQueueTest, ItemsPutBackwardsComeOutForwards) {
  OrderedQueue<std::string> queue(5, 5);
  for (size_t i = 5; i-- > 0;) queue.Put(i, std::string(i + 1, 'x'));
  for (size_t i = 0; i < 5; ++i) {
    std::string* front = queue.Front();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(*front, std::string(i + 1, 'x'));
    queue.Pop();
  }
  EXPECT_EQ(queue.Front(), nullptr);
}

// Claims wait for what is to be made to exist; the consumer may claim the
// item it needs itself, only while no producer has.
TEST(OrderedQueueTest, ClaimsStayWithinWhatIsAllowed) {
  OrderedQueue<int> queue(3, 3);
  queue.Allow(0);
  size_t index = 9;
  EXPECT_FALSE(queue.TryClaim(index));
  queue.Allow(1);
  EXPECT_FALSE(queue.TryClaimAt(1));  // not the next
  EXPECT_TRUE(queue.TryClaimAt(0));
  EXPECT_FALSE(queue.TryClaimAt(0));  // claimed already
  EXPECT_FALSE(queue.TryClaim(index));  // 1 is not allowed yet
  queue.Allow(3);
  ASSERT_TRUE(queue.TryClaim(index));
  EXPECT_EQ(index, 1u);
}

// A consumer waiting for its item wakes for any other item put meanwhile.
TEST(OrderedQueueTest, FrontOrAnyPutWakesForOtherItems) {
  OrderedQueue<int> queue(2, 2);
  size_t puts = 0;
  queue.Put(1, 5);
  EXPECT_EQ(queue.FrontOrAnyPut(puts), nullptr);
  EXPECT_EQ(puts, 1u);
  std::thread late([&] { queue.Put(0, 4); });
  int* front = nullptr;
  while (!(front = queue.FrontOrAnyPut(puts))) {
  }
  late.join();
  EXPECT_EQ(*front, 4);
}

TEST(OrderedQueueTest, StopWakesEveryWaitAndKeepsWhatWasPut) {
  OrderedQueue<int> queue(4, 1, 1);
  size_t first = 9;
  ASSERT_TRUE(queue.Claim(first));
  EXPECT_EQ(first, 0u);
  size_t none = 0;
  EXPECT_FALSE(queue.TryClaim(none));  // the window is full
  std::atomic<bool> claimed{true}, roomy{true};
  std::thread producer([&] { claimed = queue.Claim(none); });     // waits for room
  std::thread waiter([&] { roomy = queue.WaitForRoom(2); });      // waits for room too
  int sentinel = 0;
  std::atomic<int*> front{&sentinel};
  std::thread consumer([&] { front = queue.Front(); });          // waits for item 0
  queue.Stop();
  producer.join();
  waiter.join();
  consumer.join();
  EXPECT_FALSE(claimed);
  EXPECT_FALSE(roomy);
  EXPECT_EQ(front.load(), nullptr);
  // Item 0 was claimed before the stop: it may still be put, and taken.
  queue.Put(0, 11);
  queue.WaitForClaimed();
  int item = 0;
  EXPECT_TRUE(queue.Take(item));
  EXPECT_EQ(item, 11);
  EXPECT_FALSE(queue.Take(item));  // item 1 never came
}

}  // namespace
