// The standard error stream is swapped for a temporary file around the
// plug-in's call. The plug-ins write their diagnostics through the C stream
// (the GIF writer's trace line); the C library here lets the stream be
// assigned, as host and plug-ins share it.
#include "host/call/StderrCapture.h"

#include <unistd.h>

#include <iostream>

namespace {

// What `file` holds from its start; it is closed.
std::string TakeText(std::FILE* file) {
  std::string text;
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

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
  if (capture.file == nullptr) return "";
  std::fflush(capture.file);
  stderr = capture.saved;
  const std::string text = TakeText(capture.file);
  capture = StderrCapture{};
  return text;
}

void BeginDescriptorCapture(DescriptorCapture& capture) {
  capture = DescriptorCapture{};
  std::fflush(stderr);
  std::cerr.flush();
  capture.file = std::tmpfile();
  capture.saved = capture.file ? dup(2) : -1;
  if (capture.saved < 0 || dup2(fileno(capture.file), 2) < 0) {
    if (capture.saved >= 0) close(capture.saved);
    if (capture.file) std::fclose(capture.file);
    capture = DescriptorCapture{};
  }
}

std::string EndDescriptorCapture(DescriptorCapture& capture) {
  if (capture.file == nullptr) return "";
  std::fflush(stderr);
  std::cerr.flush();
  dup2(capture.saved, 2);
  close(capture.saved);
  const std::string text = TakeText(capture.file);
  capture = DescriptorCapture{};
  return text;
}
