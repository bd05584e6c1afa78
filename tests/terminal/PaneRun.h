// A program run in a tmux pane from a folder of its own: its standard output
// and error go to files there, its exit status too, so the pane shows nothing
// but what the program draws on the terminal.
#pragma once

#include <string>

#include "tests/terminal/TmuxPane.h"

struct PaneRun {
  std::string dir;  // made for the run, removed after
  TmuxPane pane;

  PaneRun();
  ~PaneRun();
  PaneRun(const PaneRun&) = delete;
  PaneRun& operator=(const PaneRun&) = delete;
};

// Starts `program` (a shell command line, run in run.dir) in an 80 x 24 pane
// unless told otherwise.
bool StartInPane(PaneRun& run, const std::string& program, int cols = 80, int rows = 24);

// Waits for the program to end; its exit status, or -1 when it did not end.
int WaitForExit(const PaneRun& run);

// Programs run for the pane report sanitizer findings to files beginning with
// this (and exit with kSanitizerExitCode); a test fails when one is there.
std::string SanitizerLogPrefix(const PaneRun& run);
void ExpectNoSanitizerReport(const PaneRun& run);

// The contents of a file in run.dir ("" when missing).
std::string FileIn(const PaneRun& run, const std::string& name);
bool ExistsIn(const PaneRun& run, const std::string& name);

// A small colour picture (binary PPM) for the host to read; pictures of other
// `variant`s differ in their top-left corner.
void WriteTestPicture(const PaneRun& run, const std::string& name, int width, int height, int variant);

// The expected screen `name` from tests/terminal/expected. With
// AGIF_UPDATE_EXPECTED set, `actual` is written there instead and returned.
std::string ExpectedScreen(const std::string& name, const std::string& actual);

// Waits until the pane shows the expected screen `name` exactly; `screen` gets
// the last one seen, and a failure shows both. With AGIF_UPDATE_EXPECTED set, waits for `shown` and then
// for a screen that stays as it is, and writes that one as `name`.
bool WaitForExpectedScreen(const PaneRun& run, const std::string& name, const std::string& shown,
                           std::string* screen);
