/*
 * Runs a shell command in a tmux pane and collects what it leaves behind in a temporary folder.
 * StartInPane wraps the command so that its output, errors and exit status become files there, and
 * WaitForExit polls for the status file. Sanitizer reports are gathered from the same folder, both
 * when the program ends and when the PaneRun is destroyed. The screen helpers compare the pane
 * with stored screens or, in update mode, rewrite them.
 */
#include "tests/terminal/PaneRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/SanitizerLog.h"

namespace {

// The longest WaitForExit polls before it gives up with -1.
constexpr auto kPatience = std::chrono::seconds(60);

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// mkdtemp writes the folder's final name over the X's, so it needs a writable buffer that ends in
// a null character. If it fails, dir stays empty and StartInPane refuses to run.
PaneRun::PaneRun() {
  std::string pattern = (std::filesystem::temp_directory_path() / "agif-term-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) dir = name.data();
}

PaneRun::~PaneRun() {
  // The pane first, so that nothing is still writing into the folder.
  TmuxStop(pane);
  // Has to come before the folder is removed, since the reports lie in it.
  ExpectNoSanitizerReport(*this);
  // With an error code remove_all reports a failure without throwing, which matters in a
  // destructor.
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

bool StartInPane(PaneRun& run, const std::string& program, int cols, int rows) {
  if (run.dir.empty()) return false;
  // The parentheses make the redirections cover the whole of `program`, even if it is several
  // commands. The status is written under another name and then renamed, so a file called "status"
  // is complete as soon as it exists.
  std::string command = "export" + SanitizerEnvironmentWords(SanitizerLogPrefix(run)) + " && cd " + ShellWord(run.dir) + " && (" + program +
                        ") >stdout.txt 2>stderr.txt; echo $? >status.tmp && mv status.tmp status";
  return TmuxStart(run.pane, command, cols, rows);
}

int WaitForExit(const PaneRun& run) {
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    if (ExistsIn(run, "status")) {
      ExpectNoSanitizerReport(run);
      return std::atoi(FileIn(run, "status").c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

std::string SanitizerLogPrefix(const PaneRun& run) { return run.dir + "/sanitizer"; }

void ExpectNoSanitizerReport(const PaneRun& run) {
  // Without a folder the prefix would be "/sanitizer", at the root of the file system.
  if (run.dir.empty()) return;
  const std::string reports = TakeSanitizerReports(SanitizerLogPrefix(run));
  if (!reports.empty()) ADD_FAILURE() << "a program in the pane made a sanitizer report:\n" << reports;
}

std::string FileIn(const PaneRun& run, const std::string& name) { return Slurp(run.dir + "/" + name); }

bool ExistsIn(const PaneRun& run, const std::string& name) { return std::filesystem::exists(run.dir + "/" + name); }

void WriteTestPicture(const PaneRun& run, const std::string& name, int width, int height, int variant) {
  std::ofstream out(run.dir + "/" + name, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Four flat quarters, so that every colour is exact.
      bool right = x >= width / 2, low = y >= height / 2;
      // The mark is a 4 by 4 block whose red value is the variant times 60, so variants 1 to 4
      // give 60 to 240 and still fit a byte. Variant 0 has no mark.
      if (x < 4 && y < 4 && variant != 0) {
        out.put(static_cast<char>(variant * 60));
        out.put(static_cast<char>(255));
        out.put(static_cast<char>(255));
        continue;
      }
      out.put(static_cast<char>(right ? 255 : 0));
      out.put(static_cast<char>(low ? 200 : 40));
      out.put(static_cast<char>(right == low ? 90 : 180));
    }
}

std::string ExpectedScreen(const std::string& name, const std::string& actual) {
  std::string path = std::string(TERMINAL_EXPECTED_DIR) + "/" + name;
  if (std::getenv("AGIF_UPDATE_EXPECTED") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
    return actual;
  }
  return Slurp(path);
}

bool WaitForExpectedScreen(const PaneRun& run, const std::string& name, const std::string& shown,
                           std::string* screen) {
  if (std::getenv("AGIF_UPDATE_EXPECTED") == nullptr) {
    // The empty second argument is not used here, because the update variable is known to be
    // unset.
    const std::string expected = ExpectedScreen(name, "");
    if (TmuxWaitForScreen(run.pane, expected, screen)) return true;
    ADD_FAILURE() << "the screen did not become " << name << "; the last one seen:\n"
                  << *screen << "expected:\n"
                  << expected;
    return false;
  }
  if (!TmuxWaitFor(run.pane, shown, screen)) return false;
  std::string before;
  // Ends when two captures half a second apart are equal, so a screen still being drawn is not
  // stored.
  do {
    before = *screen;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    *screen = TmuxScreen(run.pane);
  } while (*screen != before);
  ExpectedScreen(name, *screen);
  return true;
}
