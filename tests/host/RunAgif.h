// Running the real agif binary in a directory of its own, as a user would.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct AgifRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// The agif program of this build (AGIF_PLUGIN_DIR, which the test runner sets, holds it).
std::string AgifProgram();

// Runs agif with `args` in `dir`; `env` adds or replaces variables ("NAME=value").
AgifRun RunAgif(const std::string& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {});
// The same, ended by SIGALRM (status -1) when it runs longer than `seconds`:
// for cases that would otherwise hang.
AgifRun RunAgifWithin(int seconds, const std::string& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

// A fresh directory under /tmp, removed with everything in it at the end.
struct ScratchDir {
  std::string path;
  ScratchDir();
  ~ScratchDir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

bool FileExists(const std::string& path);
std::string ReadWholeFile(const std::string& path);
std::vector<std::string> ListDir(const std::string& dir);
