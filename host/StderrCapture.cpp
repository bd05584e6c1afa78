// Descriptor 2 is swapped for a temporary file around the plug-in's call.
#include "host/StderrCapture.h"

#include <unistd.h>

// On success the caller must pair this with EndStderrCapture, which closes both the saved
// descriptor and the file.
bool BeginStderrCapture(StderrCapture& capture) {
  capture = StderrCapture{};
  // Text already buffered belongs to the real standard error, so it leaves before the swap.
  std::fflush(stderr);
  capture.file = std::tmpfile();
  if (capture.file == nullptr) return false;
  capture.savedFd = dup(2);
  if (capture.savedFd < 0 || dup2(fileno(capture.file), 2) < 0) {
    if (capture.savedFd >= 0) close(capture.savedFd);
    std::fclose(capture.file);
    capture = StderrCapture{};
    return false;
  }
  return true;
}

std::string EndStderrCapture(StderrCapture& capture) {
  std::string text;
  if (capture.file == nullptr) return text;
  std::fflush(stderr);
  dup2(capture.savedFd, 2);
  close(capture.savedFd);
  // Descriptor 2 shared this file's offset, which now stands after the last write.
  std::rewind(capture.file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, capture.file)) > 0) text.append(buffer, n);
  std::fclose(capture.file);
  capture = StderrCapture{};
  return text;
}
