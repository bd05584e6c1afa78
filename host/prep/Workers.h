// The host's worker threads, shared by all the frames being prepared: a
// frame's rows are mapped to its palette in stripes, and the stripes of every
// frame in flight are taken by whichever worker is free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// How many threads the host works on beside the plug-in's: AGIF_THREADS
// (environment) when it is a positive number, else as many as the cores the
// process may run on, at most 32.
size_t WorkerThreads();
// The cores this process may run on (its affinity: taskset, cgroups), at least 1.
size_t UsableCores();

// Runs `task` on a worker when one is free (lowest `order` first) and returns
// at once; without workers, runs it here and now. The task must not throw.
void RunLater(uint64_t order, std::function<void()> task);

// Runs task(0), ..., task(count - 1), each once, on the workers and on the
// calling thread, and returns when all have returned. Tasks must not throw.
// Which thread runs which task is left to chance, so a task's result must
// depend only on its index. Free workers take the tasks of the lowest
// `order` first: the frame the plug-in needs next. At most `most` of the
// tasks run at once (the calling thread's among them).
void RunOnWorkers(size_t count, const std::function<void(size_t)>& task, uint64_t order = 0,
                  size_t most = SIZE_MAX);
