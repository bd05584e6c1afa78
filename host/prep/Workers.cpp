#include "host/prep/Workers.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Batch {
  uint64_t order = 0;
  const std::function<void(size_t)>* task = nullptr;
  std::function<void(size_t)> owned;  // the task of RunLater, which nobody waits for
  size_t count = 0;
  size_t most = SIZE_MAX;  // tasks run at once, at most
  size_t running = 0;      // tasks being run now (under the pool's lock)
  size_t next = 0;      // the next task to hand out (under the pool's lock)
  size_t finished = 0;  // tasks that have returned (under the pool's lock)
  std::condition_variable done;
};

struct Pool {
  std::mutex lock;
  std::condition_variable work;
  // Those with tasks not yet handed out, lowest `order` first (of the same
  // order, the one that came first).
  std::deque<std::shared_ptr<Batch>> batches;
  bool stopping = false;  // the process is ending
  std::vector<std::thread> workers;
  size_t threads = 0;  // how many workers started

  ~Pool() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    work.notify_all();
    for (std::thread& worker : workers) worker.join();
  }
};

// Hands out the next task of the first batch that may run one more; false
// when there is none.
bool Claim(Pool& pool, std::shared_ptr<Batch>& batch, size_t& index) {
  for (auto it = pool.batches.begin(); it != pool.batches.end(); ++it) {
    if ((*it)->running >= (*it)->most) continue;
    batch = *it;
    index = batch->next++;
    ++batch->running;
    if (batch->next == batch->count) pool.batches.erase(it);
    return true;
  }
  return false;
}

void Finish(Pool& pool, Batch& batch) {
  --batch.running;
  if (++batch.finished == batch.count) batch.done.notify_all();
  // A batch at its limit may take a worker again.
  if (batch.next < batch.count) pool.work.notify_one();
}

void Serve(Pool& pool) {
  std::unique_lock<std::mutex> hold(pool.lock);
  for (;;) {
    std::shared_ptr<Batch> batch;
    size_t index = 0;
    bool claimed = false;
    pool.work.wait(hold, [&] { return (claimed = Claim(pool, batch, index)) || pool.stopping; });
    if (!claimed) return;
    hold.unlock();
    (*batch->task)(index);
    hold.lock();
    Finish(pool, *batch);
  }
}

// Started on first use; the workers wait for work until the process ends,
// when the pool (whose builds have all finished) stops and joins them.
Pool& ThePool() {
  static Pool pool;
  static const size_t started = [] {
    for (size_t i = 0; i < WorkerThreads(); ++i) {
      try {
        pool.workers.emplace_back(Serve, std::ref(pool));
      } catch (const std::system_error&) {
        break;  // fewer workers; the calling threads do the rest
      }
    }
    return pool.threads = pool.workers.size();
  }();
  (void)started;
  return pool;
}

void Queue(Pool& pool, const std::shared_ptr<Batch>& batch) {
  auto place = pool.batches.begin();
  while (place != pool.batches.end() && (*place)->order <= batch->order) ++place;
  pool.batches.insert(place, batch);
  pool.work.notify_all();
}

}  // namespace

// Past this many the pool's hand-offs cost more than the cores give.
constexpr size_t kMostWorkers = 32;

size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return size_t(CPU_COUNT(&set));
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

size_t WorkerThreads() {
  if (const char* text = std::getenv("AGIF_THREADS")) {
    long n = std::strtol(text, nullptr, 10);
    if (n > 0) return size_t(n > 64 ? 64 : n);
  }
  // A worker for every core the process may run on (taskset and cgroups
  // included): the plug-in's thread mostly waits for the cells, so it needs
  // no core of its own. On 15 cores, 15 workers made a photograph's build a
  // tenth faster than 12.
  return std::min<size_t>(UsableCores(), kMostWorkers);
}

void RunLater(uint64_t order, std::function<void()> task) {
  Pool& pool = ThePool();
  if (pool.threads == 0) {
    task();
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->order = order;
  batch->count = 1;
  batch->owned = [task = std::move(task)](size_t) { task(); };
  batch->task = &batch->owned;
  std::lock_guard<std::mutex> hold(pool.lock);
  Queue(pool, batch);
}

void RunOnWorkers(size_t count, const std::function<void(size_t)>& task, uint64_t order, size_t most) {
  if (count == 0) return;
  Pool& pool = ThePool();
  if (count == 1 || pool.threads == 0) {
    for (size_t i = 0; i < count; ++i) task(i);
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->order = order;
  batch->task = &task;
  batch->count = count;
  batch->most = std::max<size_t>(1, most);
  std::unique_lock<std::mutex> hold(pool.lock);
  // The calling thread works on its own batch too (counted among its
  // `most`), so the batch finishes even when every worker is busy.
  ++batch->running;
  Queue(pool, batch);
  while (batch->next < batch->count) {
    const size_t index = batch->next++;
    if (batch->next == batch->count)
      for (auto it = pool.batches.begin(); it != pool.batches.end(); ++it)
        if (*it == batch) {
          pool.batches.erase(it);
          break;
        }
    hold.unlock();
    task(index);
    hold.lock();
    ++batch->finished;
  }
  --batch->running;
  pool.work.notify_one();
  batch->done.wait(hold, [&] { return batch->finished == batch->count; });
}
