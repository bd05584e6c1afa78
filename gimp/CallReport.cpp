#include "gimp/CallReport.h"

#include <sys/stat.h>

#include <cstdio>

#include "gimp/GifName.h"

std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = double(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < sizeof units / sizeof units[0]) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::optional<std::string> OutcomeText(const EffectOutcome& outcome) {
  if (outcome.actions.empty()) return std::nullopt;
  const ReportedAction& last = outcome.actions.back();
  const AnimationState& a = last.animation;
  if (last.kind == OutcomeKind::kStored)
    return "Frame " + std::to_string(a.framesStored) + " of " + std::to_string(a.numFrames) + " stored";
  if (last.kind != OutcomeKind::kWritten) return std::nullopt;
  const std::string file = FullGifPath(a.gifFileName);
  struct stat info {};
  const std::string size = stat(file.c_str(), &info) == 0 ? ", " + SizeText(uint64_t(info.st_size)) : "";
  return "Wrote " + file + " (" + std::to_string(a.numFrames) + " frames" + size + ")";
}

namespace {

std::string Described(const AnimationState& a) {
  return std::to_string(a.numFrames) + " frames (" + std::to_string(a.framesStored) + " stored) for " +
         FullGifPath(a.gifFileName);
}

}  // namespace

std::string ReplaceQuestion(const AnimationState& animation) {
  return "An animation of " + Described(animation) + " is in progress. Start a new one?";
}

std::string ReplacedNote(const AnimationState& animation) {
  return "Add Still replaced the animation of " + Described(animation) + " with a new one.";
}
