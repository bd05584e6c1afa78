// What the fault tests share: small file systems that can be filled or made
// read-only, and comparing state files by what their readers see.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/StateFile.h"

// A tmpfs of `kib` KiB mounted on `dir` (made when missing). Needs root; false
// when mounting is not permitted here.
inline bool MountSmallDisk(const std::string& dir, int kib) {
  std::filesystem::create_directories(dir);
  const std::string options = "size=" + std::to_string(kib) + "k";
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

inline bool RemountSmallDisk(const std::string& dir, bool readOnly, int kib) {
  const std::string options = "size=" + std::to_string(kib) + "k";
  unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  return mount("tmpfs", dir.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

inline void UnmountSmallDisk(const std::string& dir) { umount2(dir.c_str(), MNT_DETACH); }

// True when `dir` is on a tmpfs of at most `kib` KiB: the only kind of disk
// that a test may fill.
inline bool OnSmallDisk(const std::string& dir, int kib) {
  struct statfs fs;
  return statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC &&
         static_cast<uint64_t>(fs.f_blocks) * static_cast<uint64_t>(fs.f_bsize) <= static_cast<uint64_t>(kib) * 1024;
}

// Fills the small disk holding `dir` to the last byte with the file `name`;
// false (and nothing written) when `dir` is not on such a disk.
inline bool FillDisk(const std::string& dir, int kib, const std::string& name = "filler") {
  if (!OnSmallDisk(dir, kib)) return false;
  const std::string path = dir + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return false;
  std::vector<char> block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
  return true;
}

inline void FreeDisk(const std::string& dir, const std::string& name = "filler") {
  unlink((dir + "/" + name).c_str());
}

// Names in `dir` other than those listed: leftovers such as temporary files.
inline std::vector<std::string> OtherFiles(const std::string& dir, const std::vector<std::string>& expected) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    bool known = false;
    for (const auto& e : expected) known = known || e == name;
    if (!known) others.push_back(name);
  }
  return others;
}

// The animation as its readers see it: the header, frame 1 and every stored
// cell; bytes past the last stored cell do not count.
inline bool SameAnimation(const StateContents& a, const StateContents& b) {
  if (EncodeAnimHeader(a.header) != EncodeAnimHeader(b.header) || a.firstFrame24 != b.firstFrame24 ||
      a.cells.size() != b.cells.size())
    return false;
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (EncodeCellRecord(a.cells[i].record) != EncodeCellRecord(b.cells[i].record)) return false;
    if (a.cells[i].pixels != b.cells[i].pixels) return false;
  }
  return true;
}

inline StateError ReadState(StateContents& state) {
  state = StateContents{};
  return ReadStateContents(state);
}
