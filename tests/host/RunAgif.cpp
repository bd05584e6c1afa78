/*
 * Runs the agif program in a child process and returns its exit status with everything it wrote.
 * The child's output goes to hidden files in the working directory, which are read back and
 * deleted once it has ended. ListDir skips names with the same prefix, so tests that compare
 * listings do not see the harness's own files. A sanitizer report fails the current test and is
 * also appended to the error text.
 */
#include "tests/host/RunAgif.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/SanitizerLog.h"

std::string AgifProgram() {
  const char* dir = std::getenv("AGIF_PLUGIN_DIR");
  return std::string(dir ? dir : ".") + "/agif";
}

AgifRun RunAgif(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return RunAgifWithin(0, dir, args, env);
}

AgifRun RunAgifWithin(int seconds, const std::string& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
  AgifRun run;
  std::string outPath = dir + "/.agif-test-stdout", errPath = dir + "/.agif-test-stderr";
  const std::string logPrefix = dir + "/.agif-test-sanitizer";
  const std::string program = AgifProgram();  // before `env` can change AGIF_PLUGIN_DIR
  std::vector<std::string> environment = SanitizerEnvironment(logPrefix);
  // The caller's entries go last: putenv replaces an earlier value of the same name, so `env` wins
  // over the sanitizer settings.
  environment.insert(environment.end(), env.begin(), env.end());
  pid_t child = fork();
  if (child == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    // Exit 126 means the setup failed, 127 below that execv did. The files are opened before
    // chdir, so a relative `dir` still resolves.
    if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(126);
    setsid();  // no controlling terminal: -i must not wait for a person
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv keeps the pointer, not a copy; `environment` lives until execv replaces the process.
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    if (seconds > 0) alarm(unsigned(seconds));  // kept across exec
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadWholeFile(outPath);
  run.err = ReadWholeFile(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  const std::string reports = TakeSanitizerReports(logPrefix);
  if (!reports.empty() || run.status == kSanitizerExitCode)
    ADD_FAILURE() << "agif " << testing::PrintToString(args) << " made a sanitizer report (exit " << run.status
                  << "):\n"
                  << reports;
  run.err += reports;
  return run;
}

ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/agif-host-test-XXXXXX";
  // On failure `path` stays empty, and the destructor then removes nothing.
  if (mkdtemp(pattern)) path = pattern;
}

ScratchDir::~ScratchDir() {
  if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && name.rfind(".agif-test-", 0) != 0) names.push_back(name);
    }
    closedir(d);
  }
  // readdir promises no order, and callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}
