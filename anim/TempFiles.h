// Temporary files written beside a target and renamed over it when complete.
// Each is locked by the call that writes it until it has been renamed or
// removed, so that the next call that makes one of the same kind can tell
// those of killed calls (older than itself and no longer locked) and remove
// them. Only names of exactly the forms made here are ever removed.
#pragma once

#include <cstring>
#include <ctime>
#include <string>

// PREFIX PID SEPARATOR ATTEMPT SUFFIX, the pid and the attempt in decimal.
struct TempNamePattern {
  const char* prefix;
  char separator;
  const char* suffix;
};

// Beside a GIF: ".agif-PID-N.tmp", short whatever the target is called.
constexpr TempNamePattern kGifTempPattern{".agif-", '-', ".tmp"};
// Beside the state file: ".KVTAGIF1.DAT.PID.N.tmp".
constexpr TempNamePattern kStateTempPattern{".KVTAGIF1.DAT.", '.', ".tmp"};
// The most attempts a call makes at a free name.
constexpr int kTempNameAttempts = 100;

inline std::string TempName(const TempNamePattern& pattern, long pid, int attempt) {
  return pattern.prefix + std::to_string(pid) + pattern.separator + std::to_string(attempt) + pattern.suffix;
}

// Whether `name` (a folder entry) has exactly the pattern's form, with a pid
// a kernel can give and an attempt below kTempNameAttempts. Inline: the host
// tells the program's own files by it too.
inline bool MatchesTempName(const char* name, const TempNamePattern& pattern) {
  auto digits = [](const char*& at, size_t most) {
    size_t n = 0;
    while (at[n] >= '0' && at[n] <= '9') ++n;
    const bool ok = n >= 1 && n <= most && (n == 1 || at[0] != '0');
    at += n;
    return ok;
  };
  const size_t p = std::strlen(pattern.prefix);
  if (std::strncmp(name, pattern.prefix, p) != 0) return false;
  const char* at = name + p;
  if (!digits(at, 10) || *at++ != pattern.separator || !digits(at, 2)) return false;
  return std::strcmp(at, pattern.suffix) == 0;
}

// The moment a call starts; files it finds older than that are not its own.
struct timespec CallStartTime();

// Creates `path` (it must not exist yet) for writing and locks it. Returns the
// descriptor, or -1 with errno set (EEXIST: the name is taken, try another).
int CreateLockedTempFile(const std::string& path);

// Removes the files in `folder` of the pattern's exact form that are regular
// files of this user, older than `callStart` and not locked by a living call.
void RemoveStaleTempFiles(const std::string& folder, const TempNamePattern& pattern,
                          const struct timespec& callStart);
