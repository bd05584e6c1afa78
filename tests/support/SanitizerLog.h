// A program that a test runs (agif above all) reports sanitizer findings into
// files of its own and exits with a status that no refusal has: the default
// exit status 1 reads as a refusal, and a test that only looks for a message
// on standard error would not see the report.
#pragma once

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

constexpr int kSanitizerExitCode = 86;

// Environment entries ("NAME=value") for the child: the runner's own options
// kept, and the exit status and the log files `logPrefix`.PID added last, so
// that they win.
inline std::vector<std::string> SanitizerEnvironment(const std::string& logPrefix) {
  std::vector<std::string> env;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* own = std::getenv(name);
    std::string value = own != nullptr && *own != '\0' ? std::string(own) + ":" : std::string();
    value += "exitcode=" + std::to_string(kSanitizerExitCode) + ":log_path=" + logPrefix;
    env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

// The same as words for `env` in a shell command line (each quoted).
inline std::string SanitizerEnvironmentWords(const std::string& logPrefix) {
  std::string words;
  for (const std::string& entry : SanitizerEnvironment(logPrefix)) words += " '" + entry + "'";
  return words;
}

// Every report written to `logPrefix`.*, removed as it is read; "" when none.
inline std::string TakeSanitizerReports(const std::string& logPrefix) {
  size_t slash = logPrefix.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : logPrefix.substr(0, slash);
  const std::string stem = (slash == std::string::npos ? logPrefix : logPrefix.substr(slash + 1)) + ".";
  std::vector<std::string> paths;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).compare(0, stem.size(), stem) == 0) paths.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  std::string reports;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    reports += "--- " + path + "\n" + text.str();
    std::remove(path.c_str());
  }
  return reports;
}
