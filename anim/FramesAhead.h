// The frames of a GIF read back on the writer's thread a few ahead of the one
// being written, LZW-coded on worker threads, and handed to the writer in
// order. Frames are coded independently, so the bytes do not depend on how
// many workers there are. Every buffer is allocated on the writer's thread,
// where the memory that the call released before is.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "common/OrderedQueue.h"
#include "gif/GifWriter.h"

// Fills frame i, with room for its code stream; false when it cannot be made.
// Runs on the writer's thread, once per index; may throw.
using PrepareGifFrame = std::function<bool(int index, GifFrame& frame)>;
// Codes a prepared frame's image into that room. Runs on any thread; may throw.
using CodeGifFrame = std::function<void(GifFrame& frame)>;

struct FramesAheadLimits {
  int workers = 0;  // coding threads beside the writer's; 0 codes every frame on the writer's
  // Bytes that the frames prepared but not yet taken may hold at once. A
  // frame counts `reserve(i)` until it is coded, then the buffers it holds as
  // allocated (the code stream's room included). The
  // frame to be written next is prepared whatever the budget.
  size_t budget = 0;
  std::function<size_t(int index)> reserve;
};

class FramesAhead {
 public:
  FramesAhead(int count, PrepareGifFrame prepare, CodeGifFrame code, FramesAheadLimits limits);
  ~FramesAhead();  // stops the workers; frames made and not taken are dropped
  FramesAhead(const FramesAhead&) = delete;
  FramesAhead& operator=(const FramesAhead&) = delete;

  // Frame `index`, taken in order 0, 1, ...: prepares what the budget allows
  // ahead (again each time a frame is coded), and waits for the worker coding
  // it, or codes it here when no worker has started it. False when it could not be made; an exception
  // thrown while making it is thrown again here. Once a frame has failed no
  // later one is prepared.
  bool Take(int index, GifFrame& frame);

  // The most bytes that frames prepared and not yet taken held at once.
  size_t PeakHeld() const;

 private:
  // A frame coded (or failed): what Take hands on.
  struct Coded {
    bool made = false;
    std::exception_ptr error;
    size_t held = 0;  // bytes it holds, counted in held_
    GifFrame frame;
  };
  void PrepareAhead(int index);
  void Code(size_t index);
  void Hold(size_t bytes);

  const int count_;
  const PrepareGifFrame prepare_;
  const CodeGifFrame code_;
  const FramesAheadLimits limits_;
  // Frames prepared on the writer's thread, each handed to whoever claims
  // its index in `coded_` (a coder, or the writer when none has).
  std::vector<GifFrame> prepared_;
  std::vector<size_t> reserved_;
  OrderedQueue<Coded> coded_;
  int next_ = 0;                      // the first frame not prepared (the writer's)
  std::atomic<bool> failed_{false};   // a frame could not be made: no more are prepared
  std::atomic<size_t> held_{0};
  std::atomic<size_t> peak_{0};
  std::vector<std::thread> workers_;
};
