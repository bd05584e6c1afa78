// Dying part-way through writing the state file, as a process does when it is
// killed: after exactly `limit` bytes in total have gone through the state
// file's write hook, the write is cut there and the process is killed with
// SIGKILL at its very next system call, before any clean-up can run.
//
// The kill is made by a seccomp filter that lets only write(2) through (so the
// cut write itself completes) and traps every other call. Where seccomp is not
// available the process is killed in the hook instead, before the cut write.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/StateFile.h"

namespace kill_after_bytes {
inline size_t limit = SIZE_MAX;
inline size_t written = 0;
inline bool armed = false;
inline pid_t self = 0;
inline std::vector<size_t> sizes;  // every write asked for, when only counting

inline void KillSelf(int) { syscall(SYS_kill, self, SIGKILL); }

inline bool DieAtNextSystemCall() {
#if defined(__x86_64__)
  self = getpid();
  struct sigaction action {};
  action.sa_handler = KillSelf;
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_kill, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

inline size_t Hook(size_t n) {
  if (armed) return 0;
  if (written + n < limit) {
    written += n;
    return n;
  }
  const size_t allowed = limit - written;
  written = limit;
  armed = true;
  if (!DieAtNextSystemCall()) kill(getpid(), SIGKILL);
  return allowed;
}

inline size_t Count(size_t n) {
  sizes.push_back(n);
  return n;
}
}  // namespace kill_after_bytes

// Arms the kill for this process (call it in a child after fork), through the
// write hook of the plug-in's state file access.
inline void KillAfterBytes(StateWriteHook& hook, size_t limit) {
  kill_after_bytes::limit = limit;
  kill_after_bytes::written = 0;
  kill_after_bytes::armed = false;
  hook = kill_after_bytes::Hook;
}

// Records the size of every state file write until StopCountingWrites.
inline void CountWrites(StateWriteHook& hook) {
  kill_after_bytes::sizes.clear();
  hook = kill_after_bytes::Count;
}

inline std::vector<size_t> StopCountingWrites(StateWriteHook& hook) {
  hook = nullptr;
  return kill_after_bytes::sizes;
}

// The points to die at: both sides of every write boundary, and points spread
// through the writes, up to and including the total.
inline std::vector<size_t> KillPoints(const std::vector<size_t>& sizes, size_t spread = 24) {
  size_t total = 0;
  std::vector<size_t> points = {0, 1};
  for (size_t n : sizes) {
    if (total > 0) points.insert(points.end(), {total - 1, total, total + 1});
    total += n;
  }
  for (size_t i = 1; i < spread; ++i) points.push_back(total * i / spread);
  points.push_back(total - 1);
  points.push_back(total);
  std::vector<size_t> unique;
  for (size_t p : points)
    if (p <= total && std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
  std::sort(unique.begin(), unique.end());
  return unique;
}
