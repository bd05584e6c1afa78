// Items 0, 1, ..., count - 1 made out of order by any number of producers and
// taken in order by one consumer, with at most `window` of them ahead of the
// consumer. Standard library only, so that the host and the plug-ins share it.
//
// A producer either claims the next index to make (Claim, TryClaim: in order,
// within the window, and at most `making` claimed and not yet put at once),
// or waits for room for an index it already knows (WaitForRoom). Claims may
// also wait for what is to be made to exist (Allow). The consumer
// looks at the next item (Front) and lets it go (Pop), which makes room for
// one more. Stop ends every wait: nothing more is claimed, and what was put
// before can still be taken.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <class T>
class OrderedQueue {
 public:
  OrderedQueue(size_t count, size_t window, size_t making = SIZE_MAX)
      : items_(count), window_(window < 1 ? 1 : window), making_(making < 1 ? 1 : making) {}
  OrderedQueue(const OrderedQueue&) = delete;
  OrderedQueue& operator=(const OrderedQueue&) = delete;

  size_t Count() const { return items_.size(); }

  // The next index to make, when the window and the making limit allow one now.
  bool TryClaim(size_t& index) {
    std::lock_guard<std::mutex> hold(lock_);
    return ClaimLocked(index);
  }

  // Waits until the next index may be made; false once stopped or every index is claimed.
  bool Claim(size_t& index) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return stopped_ || claimed_ == items_.size() || MayClaim(); });
    return ClaimLocked(index);
  }

  // `index` itself, when it is the next to claim and may be claimed now: the
  // consumer making an item that no producer has started.
  bool TryClaimAt(size_t index) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t next = 0;
    return claimed_ == index && ClaimLocked(next);
  }

  // Lets indices below `count` be claimed, none beyond (all of them until
  // this is called).
  void Allow(size_t count) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      allowed_ = count;
    }
    changed_.notify_all();
  }

  // Waits until `index` is within the window; false once stopped.
  bool WaitForRoom(size_t index) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return stopped_ || index < popped_ + window_; });
    return !stopped_;
  }

  // Hands in item `index`, once; an index below those claimed so far counts
  // as claimed, and its making ends.
  void Put(size_t index, T item) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (index < claimed_ && making_now_ > 0) --making_now_;
      items_[index].emplace(std::move(item));
      ++puts_;
    }
    changed_.notify_all();
  }

  // The next item in order, waited for; nullptr when none is left or the
  // queue stopped before it came. It stays the consumer's until Pop.
  T* Front() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return popped_ == items_.size() || items_[popped_] || stopped_; });
    return popped_ < items_.size() && items_[popped_] ? &*items_[popped_] : nullptr;
  }

  // Front, or nullptr as soon as an item has been put since `puts` (which
  // becomes the count of puts so far): for a consumer that has more to do
  // whenever an item comes.
  T* FrontOrAnyPut(size_t& puts) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return popped_ == items_.size() || items_[popped_] || stopped_ || puts_ != puts; });
    puts = puts_;
    return popped_ < items_.size() && items_[popped_] ? &*items_[popped_] : nullptr;
  }

  // Lets the item Front gave go, and makes room for one more.
  void Pop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      items_[popped_++].reset();
    }
    changed_.notify_all();
  }

  // Front and Pop in one; false as Front's nullptr.
  bool Take(T& item) {
    T* front = Front();
    if (!front) return false;
    item = std::move(*front);
    Pop();
    return true;
  }

  size_t Popped() const {
    std::lock_guard<std::mutex> hold(lock_);
    return popped_;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

  // Waits until every index claimed has been put.
  void WaitForClaimed() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return making_now_ == 0; });
  }

 private:
  bool MayClaim() const {
    return claimed_ < items_.size() && claimed_ < allowed_ && claimed_ < popped_ + window_ && making_now_ < making_;
  }
  bool ClaimLocked(size_t& index) {
    if (stopped_ || !MayClaim()) return false;
    index = claimed_++;
    ++making_now_;
    return true;
  }

  std::vector<std::optional<T>> items_;
  const size_t window_;
  const size_t making_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  size_t allowed_ = SIZE_MAX;  // indices below it may be claimed
  size_t claimed_ = 0;     // indices handed to producers by Claim
  size_t puts_ = 0;        // items put so far
  size_t making_now_ = 0;  // claimed and not yet put
  size_t popped_ = 0;      // items the consumer let go
  bool stopped_ = false;
};
