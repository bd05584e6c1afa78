// Frames read ahead on the writer's thread and coded on workers: handed over in
// order and whole whatever the number of workers, within the memory budget,
// and a failure or an exception met at the frame it belongs to.
#include "anim/FramesAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Frame i is a 16x(i+1) image of value i; coding it records the pixels.
bool PrepareTestFrame(int index, GifFrame& frame) {
  frame.w = 16;
  frame.h = index + 1;
  frame.image.pixels.assign(static_cast<size_t>(frame.w * frame.h), static_cast<uint8_t>(index));
  ReserveGifFrameCode(frame);
  return true;
}

void CodeTestFrame(GifFrame& frame) {
  frame.codedImage.assign(frame.image.pixels.begin(), frame.image.pixels.end());
  frame.coded = true;
  std::vector<uint8_t>().swap(frame.image.pixels);
}

FramesAheadLimits Limits(int workers, size_t budget) {
  FramesAheadLimits limits;
  limits.workers = workers;
  limits.budget = budget;
  limits.reserve = [](int index) { return size_t{1000} * static_cast<size_t>(index + 1); };
  return limits;
}

TEST(FramesAhead, EveryFrameInOrderWithinTheBudgetOnAnyNumberOfWorkers) {
  constexpr int kFrames = 12;
  struct Case {
    int workers;
    size_t budget;
  } cases[] = {{0, 0}, {1, 5000}, {4, 5000}, {4, 100000}, {8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("workers " + std::to_string(c.workers) + ", budget " + std::to_string(c.budget));
    const std::thread::id writer = std::this_thread::get_id();
    std::atomic<bool> preparedElsewhere{false};
    std::set<std::thread::id> coders;
    std::mutex codersMutex;
    FramesAhead ahead(
        kFrames,
        [&](int index, GifFrame& frame) {
          if (std::this_thread::get_id() != writer) preparedElsewhere = true;
          return PrepareTestFrame(index, frame);
        },
        [&](GifFrame& frame) {
          {
            std::lock_guard<std::mutex> lock(codersMutex);
            coders.insert(std::this_thread::get_id());
          }
          CodeTestFrame(frame);
        },
        Limits(c.workers, c.budget));
    for (int i = 0; i < kFrames; ++i) {
      GifFrame frame;
      ASSERT_TRUE(ahead.Take(i, frame)) << i;
      ASSERT_TRUE(frame.coded);
      ASSERT_EQ(frame.codedImage, std::vector<uint8_t>(static_cast<size_t>(16 * (i + 1)), static_cast<uint8_t>(i)));
    }
    GifFrame past;
    EXPECT_FALSE(ahead.Take(kFrames, past));
    EXPECT_FALSE(preparedElsewhere);  // all buffers come from the writer's thread
    if (c.workers == 0) {
      EXPECT_EQ(coders, std::set<std::thread::id>{writer});
    }
    // The frame to be written next is prepared whatever the budget, and
    // frames beyond it only within the budget. Frame i reserves 1000 * (i + 1).
    EXPECT_LE(ahead.PeakHeld(), std::max<size_t>(c.budget, 1000 * kFrames));
  }
}

// A coded frame holds its buffers as allocated: a short code stream in a large
// room still counts the room, so frames waiting to be written cannot pile up
// past the budget however fast they are coded.
TEST(FramesAhead, CodedFramesCountTheRoomTheyHold) {
  constexpr int kFrames = 12;
  constexpr size_t kRoom = 1000;
  for (int workers : {0, 2, 4}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    std::atomic<int> prepared{0};
    FramesAheadLimits limits;
    limits.workers = workers;
    limits.budget = 3 * kRoom;
    limits.reserve = [](int) { return kRoom; };
    FramesAhead ahead(
        kFrames,
        [&](int, GifFrame& frame) {
          ++prepared;
          frame.codedImage.reserve(kRoom);
          return true;
        },
        [](GifFrame& frame) {
          frame.codedImage.push_back(1);  // one byte in a room of a thousand
          frame.coded = true;
        },
        limits);
    for (int i = 0; i < kFrames; ++i) {
      GifFrame frame;
      ASSERT_TRUE(ahead.Take(i, frame));
      EXPECT_LE(prepared - (i + 1), 2) << "frames prepared ahead of frame " << i;
      // Frames ahead are coded meanwhile; give them the time to be.
      std::this_thread::sleep_for(std::chrono::milliseconds(workers > 0 ? 2 : 0));
    }
    EXPECT_LE(ahead.PeakHeld(), limits.budget);
  }
}

TEST(FramesAhead, AFailureOrAnExceptionIsMetAtItsFrameAndStopsThePreparing) {
  enum class Fault { kPrepareFails, kPrepareThrows, kCodeThrows };
  for (Fault fault : {Fault::kPrepareFails, Fault::kPrepareThrows, Fault::kCodeThrows}) {
    for (int workers : {0, 3}) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", workers " + std::to_string(workers));
      constexpr int kBad = 5;
      std::atomic<int> lastPrepared{-1};
      FramesAhead ahead(
          10,
          [&](int index, GifFrame& frame) {
            lastPrepared = index;
            if (index == kBad && fault == Fault::kPrepareFails) return false;
            if (index == kBad && fault == Fault::kPrepareThrows) throw std::bad_alloc();
            return PrepareTestFrame(index, frame);
          },
          [&](GifFrame& frame) {
            if (frame.h == kBad + 1 && fault == Fault::kCodeThrows) throw std::runtime_error("coder");
            CodeTestFrame(frame);
          },
          Limits(workers, 1u << 20));
      for (int i = 0; i < kBad; ++i) {
        GifFrame frame;
        ASSERT_TRUE(ahead.Take(i, frame)) << i;
      }
      GifFrame bad;
      switch (fault) {
        case Fault::kPrepareFails:
          EXPECT_FALSE(ahead.Take(kBad, bad));
          EXPECT_EQ(lastPrepared, kBad);  // nothing after the failed frame
          break;
        case Fault::kPrepareThrows:
          EXPECT_THROW(ahead.Take(kBad, bad), std::bad_alloc);
          EXPECT_EQ(lastPrepared, kBad);
          break;
        case Fault::kCodeThrows:
          EXPECT_THROW(ahead.Take(kBad, bad), std::runtime_error);
          break;
      }
      if (fault != Fault::kCodeThrows) {
        GifFrame after;
        EXPECT_FALSE(ahead.Take(kBad + 1, after));
      }
    }
  }
}

}  // namespace
