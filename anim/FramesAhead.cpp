#include "anim/FramesAhead.h"

#include <algorithm>
#include <utility>

// What a coded frame holds: the buffers as allocated, not as filled.
static size_t BytesHeldBy(const GifFrame& frame) {
  return frame.codedImage.capacity() + frame.image.pixels.capacity();
}

FramesAhead::FramesAhead(int count, PrepareGifFrame prepare, CodeGifFrame code, FramesAheadLimits limits)
    : count_(std::max(count, 0)),
      prepare_(std::move(prepare)),
      code_(std::move(code)),
      limits_(std::move(limits)),
      prepared_(static_cast<size_t>(count_)),
      reserved_(static_cast<size_t>(count_)),
      coded_(static_cast<size_t>(count_), static_cast<size_t>(count_)) {
  // Nothing may be coded before it is prepared.
  coded_.Allow(0);
  const int workers = std::max(0, std::min(limits_.workers, count_));
  try {
    workers_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i)
      workers_.emplace_back([this] {
        size_t index = 0;
        while (coded_.Claim(index)) Code(index);
      });
  } catch (...) {
    // Threads that could not start leave their frames to the writer's.
  }
}

FramesAhead::~FramesAhead() {
  coded_.Stop();
  for (std::thread& t : workers_) t.join();
}

// Counts `bytes` more held (less, as a negative number modulo 2^64: one
// step, so that a frame's reserve is never seen gone before its buffers come).
void FramesAhead::Hold(size_t bytes) {
  const size_t now = held_.fetch_add(bytes) + bytes;
  for (size_t seen = peak_; now > seen && !peak_.compare_exchange_weak(seen, now);) {
  }
}

// Prepares on the writer's thread what the budget allows ahead; the frame to
// be written next (`index`) whatever the budget.
void FramesAhead::PrepareAhead(int index) {
  while (next_ < count_ && !failed_) {
    const size_t reserve = limits_.reserve ? limits_.reserve(next_) : 0;
    // The budget is checked and the reserve counted in one step, against
    // what the coders hold at that moment.
    size_t held = held_;
    do {
      if (next_ > index && held != 0 && held + reserve > limits_.budget) return;
    } while (!held_.compare_exchange_weak(held, held + reserve));
    Hold(0);  // the peak
    const size_t k = static_cast<size_t>(next_++);
    Coded failed;
    try {
      failed.made = prepare_(static_cast<int>(k), prepared_[k]);
    } catch (...) {
      failed.error = std::current_exception();
    }
    if (failed.made) {
      reserved_[k] = reserve;
      coded_.Allow(k + 1);  // a coder may take it now
      continue;
    }
    held_ -= reserve;
    prepared_[k] = GifFrame{};
    failed_ = true;
    coded_.Put(k, std::move(failed));
  }
}

// Codes a prepared frame; runs on whichever thread claimed its index, the
// only one to touch the frame until it is put.
void FramesAhead::Code(size_t index) {
  Coded coded;
  coded.frame = std::move(prepared_[index]);
  prepared_[index] = GifFrame{};
  try {
    code_(coded.frame);
    coded.made = true;
  } catch (...) {
    coded.error = std::current_exception();
    failed_ = true;
  }
  coded.held = coded.error ? 0 : BytesHeldBy(coded.frame);
  if (coded.error) coded.frame = GifFrame{};
  Hold(coded.held - reserved_[index]);
  coded_.Put(index, std::move(coded));
}

bool FramesAhead::Take(int index, GifFrame& frame) {
  if (index < 0 || index >= count_) return false;
  PrepareAhead(index);
  if (index >= next_) return false;  // never prepared: an earlier frame failed
  const size_t at = static_cast<size_t>(index);
  size_t puts = 0;
  Coded* coded = nullptr;
  for (;;) {
    // No coder has it yet: the writer would only wait, so it codes it; while
    // a coder has it, the writer codes a frame after it that none has.
    size_t later = 0;
    if (coded_.TryClaimAt(at))
      Code(at);
    else if (coded_.TryClaim(later))
      Code(later);
    if ((coded = coded_.FrontOrAnyPut(puts))) break;
    // While a coder codes it, each frame coded frees budget for more.
    PrepareAhead(index);
  }
  held_ -= coded->held;
  Coded taken = std::move(*coded);
  coded_.Pop();
  if (taken.error) std::rethrow_exception(taken.error);
  if (!taken.made) return false;
  frame = std::move(taken.frame);
  return true;
}

size_t FramesAhead::PeakHeld() const { return peak_; }
