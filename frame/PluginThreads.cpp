/*
 * Tries the environment, then the affinity mask, then the hardware count, and returns the first
 * usable answer.
 */
#include "frame/PluginThreads.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

unsigned PluginThreads() {
  if (const char* text = std::getenv("AGIF_THREADS")) {
    const long n = std::strtol(text, nullptr, 10);
    // Zero, negative or non-numeric text falls through to the mask; "100" gives 64.
    if (n > 0) return static_cast<unsigned>(std::min<long>(n, 64));
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}
