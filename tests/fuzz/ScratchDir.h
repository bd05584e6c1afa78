// A private working folder for a fuzz target: the actions read and write files
// in the current directory, so each target runs inside a folder of its own
// that is emptied before every input. It is made below AGIF_FUZZ_DIR (which
// tools/fuzz.sh sets and removes afterwards), else below /dev/shm, where the
// syncs cost nothing, or /tmp; libFuzzer ends without running exit handlers,
// so a folder made outside AGIF_FUZZ_DIR stays behind.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::filesystem::path& FuzzScratchDir() {
  static const std::filesystem::path dir = [] {
    std::string base = "/tmp";
    if (const char* env = std::getenv("AGIF_FUZZ_DIR")) {
      base = env;
    } else if (std::filesystem::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0) {
      base = "/dev/shm";
    }
    std::string pattern = base + "/agif-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      perror("mkdtemp");
      std::abort();
    }
    std::filesystem::current_path(pattern);
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// Removes everything the last input left behind and makes the folder current.
inline void ResetFuzzScratchDir() {
  const auto& dir = FuzzScratchDir();
  std::error_code ec;
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path(), ec);
  std::filesystem::current_path(dir);
}
