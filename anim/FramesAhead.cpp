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
      slots_(static_cast<size_t>(count_)) {
  const int workers = std::max(0, std::min(limits_.workers, count_));
  try {
    workers_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    // Threads that could not start leave their frames to the writer's.
  }
}

FramesAhead::~FramesAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void FramesAhead::Hold(size_t bytes) {
  held_ += bytes;
  peak_ = std::max(peak_, held_);
}

void FramesAhead::PrepareAhead(std::unique_lock<std::mutex>& lock, int index) {
  while (next_ < count_ && !failed_) {
    const size_t reserve = limits_.reserve ? limits_.reserve(next_) : 0;
    if (next_ > index && held_ != 0 && held_ + reserve > limits_.budget) return;
    const int k = next_++;
    Hold(reserve);
    lock.unlock();
    Slot prepared;
    try {
      prepared.made = prepare_(k, prepared.frame);
    } catch (...) {
      prepared.error = std::current_exception();
    }
    lock.lock();
    Slot& slot = slots_[static_cast<size_t>(k)];
    prepared.held = reserve;
    if (prepared.made && !prepared.error) {
      prepared.stage = Stage::kQueued;
      slot = std::move(prepared);
      queued_.push_back(k);
      changed_.notify_all();
    } else {
      held_ -= reserve;
      prepared.held = 0;
      prepared.made = false;
      prepared.stage = Stage::kDone;
      slot = std::move(prepared);
      failed_ = true;
    }
  }
}

// Codes a queued frame; called with the lock held and the frame taken off the
// queue. Only this thread touches the frame until it is done.
void FramesAhead::Code(std::unique_lock<std::mutex>& lock, int index) {
  Slot& slot = slots_[static_cast<size_t>(index)];
  slot.stage = Stage::kCoding;
  lock.unlock();
  std::exception_ptr error;
  try {
    code_(slot.frame);
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  held_ -= slot.held;
  slot.held = error ? 0 : BytesHeldBy(slot.frame);
  Hold(slot.held);
  if (error) {
    slot.error = error;
    slot.made = false;
    failed_ = true;
  }
  slot.stage = Stage::kDone;
  changed_.notify_all();
}

void FramesAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !queued_.empty(); });
    if (stop_) return;
    const int index = queued_.front();
    queued_.pop_front();
    Code(lock, index);
  }
}

bool FramesAhead::Take(int index, GifFrame& frame) {
  if (index < 0 || index >= count_) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = slots_[static_cast<size_t>(index)];
  PrepareAhead(lock, index);
  while (slot.stage != Stage::kDone) {
    if (slot.stage == Stage::kWaiting) return false;  // never prepared: an earlier frame failed
    if (slot.stage == Stage::kQueued) {
      // No worker has it yet: the writer would only wait, so it codes it.
      queued_.erase(std::find(queued_.begin(), queued_.end(), index));
      Code(lock, index);
      continue;
    }
    // While a worker codes it, each frame coded frees budget for more.
    changed_.wait(lock);
    PrepareAhead(lock, index);
  }
  held_ -= slot.held;
  slot.held = 0;
  if (slot.error) std::rethrow_exception(slot.error);
  if (!slot.made) return false;
  frame = std::move(slot.frame);
  slot.frame = GifFrame{};
  return true;
}

size_t FramesAhead::PeakHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}
