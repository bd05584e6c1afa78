// The progress bar on standard error. Reports come once per row, so the bar is
// redrawn only when the percentage changes.
#include "host/call/Progress.h"

#include <unistd.h>

#include <algorithm>

namespace {

struct ProgressState {
  bool enabled = false;
  int fd = 2;
  int frame = 0;
  int numFrames = 0;
  int shown = -1;  // percentage on the screen now, -1: no bar
};

ProgressState progress;  // the host runs one effect at a time
ProgressSink sink = nullptr;

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a terminal that went away: the bar is not worth an error
    done += size_t(n);
  }
}

}  // namespace

std::string ProgressLine(int percent, int frame, int numFrames, int width) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  int filled = width * percent / 100;
  std::string line = "[";
  line.append(size_t(filled), '#');
  line.append(size_t(width - filled), '.');
  line += "] ";
  std::string number = std::to_string(percent);
  line.append(3 - std::min<size_t>(3, number.size()), ' ');
  line += number + "%";
  if (numFrames > 0) line += "  frame " + std::to_string(frame) + " of " + std::to_string(numFrames);
  return line;
}

void ProgressSetup(bool enabled, int fd) {
  progress = ProgressState{};
  progress.enabled = enabled;
  progress.fd = fd;
}

void ProgressSetSink(ProgressSink to) { sink = to; }

void ProgressStartFrame(int frame, int numFrames) {
  progress.frame = frame;
  progress.numFrames = numFrames;
  progress.shown = -1;
}

int32_t ReportProgressToBar(int32_t percent, uint32_t /*progressContext: the frame, kept here too*/) {
  if (!progress.enabled && sink == nullptr) return 0;
  if (percent < 0) {
    if (sink != nullptr) return 0;
    if (progress.shown >= 0) WriteAll(progress.fd, "\r\033[K");
    progress.shown = -1;
    return 0;
  }
  // A build has one bar for all its frames: frame i of n covers its n-th of it.
  if (progress.numFrames > 0) {
    const int frame = std::clamp(progress.frame, 1, progress.numFrames);
    percent = ((frame - 1) * 100 + std::min(percent, 99)) / progress.numFrames;
  }
  if (percent == progress.shown) return 0;
  progress.shown = percent;
  if (sink != nullptr) {
    sink(percent / 100.0);
    return 0;
  }
  WriteAll(progress.fd, "\r" + ProgressLine(percent, progress.frame, progress.numFrames, 30));
  return 0;
}

int32_t NotifyDialogOpenedToHost(HWND) { return 0; }
