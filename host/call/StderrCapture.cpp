// The standard error stream is swapped for a temporary file around the
// plug-in's call. The plug-ins write their diagnostics through the C stream
// (the GIF writer's trace line); the C library here lets the stream be
// assigned, as host and plug-ins share it.
#include "host/call/StderrCapture.h"

bool BeginStderrCapture(StderrCapture& capture) {
  capture = StderrCapture{};
  std::fflush(stderr);
  capture.file = std::tmpfile();
  if (capture.file == nullptr) return false;
  capture.saved = stderr;
  stderr = capture.file;
  return true;
}

std::string EndStderrCapture(StderrCapture& capture) {
  std::string text;
  if (capture.file == nullptr) return text;
  std::fflush(capture.file);
  stderr = capture.saved;
  std::rewind(capture.file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, capture.file)) > 0) text.append(buffer, n);
  std::fclose(capture.file);
  capture = StderrCapture{};
  return text;
}
