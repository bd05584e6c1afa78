// agif: the stand-in for the host editor.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "anim/HandedDescriptors.h"
#include "host/call/Progress.h"
#include "host/cli/BuildPlan.h"
#include "host/cli/CommandLine.h"

namespace {

// `agif --plan-to=FILE build ...` (BuildPlan.h). Its standard output stays
// the caller's, which -o - names; help goes nowhere, and no plan is written.
int Plan(int argc, char** argv) {
  const std::string planFile = argv[1] + std::strlen(kPlanToOption);
  argv[1] = argv[0];
  CommandLine line;
  std::streambuf* out = std::cout.rdbuf(nullptr);
  const int status = ParseCommandLine(argc - 1, argv + 1, line);
  std::cout.rdbuf(out);
  if (status >= 0) return status;
  if (line.command != "build") {
    std::fprintf(stderr, "agif: %s goes with build only\n", kPlanToOption);
    return kExitUsage;
  }
  return WriteBuildPlan(line, planFile);
}

int Run(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], kPlanToOption, std::strlen(kPlanToOption)) == 0) return Plan(argc, argv);
  CommandLine line;
  int status = ParseCommandLine(argc, argv, line);
  if (status >= 0) return status;
  // The bar keeps its own copy of the terminal: standard error is held back
  // while a plug-in runs.
  bool bar = !line.host.quiet && isatty(2);
  ProgressSetup(bar, bar ? dup(2) : -1);
  if (line.command == "still") return RunStill(line);
  if (line.command == "motion") return RunMotion(line);
  if (line.command == "build") return RunBuild(line);
  if (line.command == "demo") return RunDemo(line);
  return RunPlugins(line);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: what the caller handed agif is what a GIF
  // name such as /dev/stdout or /dev/fd/3 may mean.
  setenv(kHandedDescriptorsSetting, OpenDescriptorsText().c_str(), 1);
  // A reader that goes away early (a pipe as the GIF target) makes a write
  // fail with "File i/o error" and the frames stay stored, rather than the
  // signal ending the program part-way.
  signal(SIGPIPE, SIG_IGN);
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "agif: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "agif: %s\n", e.what());
  }
  return 1;
}
