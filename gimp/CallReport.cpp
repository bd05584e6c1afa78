/*
 * Puts the results of a call into sentences for the user: what was stored or written, whether a
 * frame misses the canvas, and which animation is being replaced. The canvas size is read straight
 * from the state file, while the other texts are built from values the caller passes in. An empty
 * optional means there is nothing to tell.
 */
#include "gimp/CallReport.h"

#include <sys/stat.h>

#include <cstdio>

#include "gimp/GifName.h"
#include "gimp/StateFolder.h"

// Divides by 1024 until the value is below 1024 or the unit is TB, so 1536 gives "1.5 KB". Even
// the largest 64-bit count, "16777216.0 TB", fits the buffer.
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

// Only the last action counts; earlier ones are not mentioned. If the written file cannot be
// examined, the sentence just omits its size.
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

std::optional<Screen> AnimationScreen() {
  constexpr long kWidthAt = 580;  // then the height, each 32-bit little-endian
  std::FILE* file = std::fopen(StateFilePath().c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  unsigned char b[8] = {};
  // A file too short to hold all eight bytes counts as having no screen, just like one that cannot
  // be opened.
  const bool read = std::fseek(file, kWidthAt, SEEK_SET) == 0 && std::fread(b, 1, 8, file) == 8;
  std::fclose(file);
  if (!read) return std::nullopt;
  auto number = [&](int at) {
    // Built byte by byte, the result does not depend on the machine's byte order: 80 02 00 00 in
    // hex gives 640. Widening to unsigned first keeps the shift by 24 out of a sign bit.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
  };
  return Screen{number(0), number(4)};
}

std::optional<std::string> OutsideNote(const FramePlace& f, const Screen& screen) {
  // Right and bottom edges are exclusive, so touching is not overlapping: a layer 100 wide at x =
  // -100 ends at 0 and is outside, while at -99 one column still shows.
  const bool across = f.x < screen.width && f.x + f.width > 0;
  const bool down = f.y < screen.height && f.y + f.height > 0;
  if (across && down) return std::nullopt;
  return f.layer + " (" + std::to_string(f.width) + " x " + std::to_string(f.height) + " pixels at " +
         std::to_string(f.x) + ", " + std::to_string(f.y) + ") lies outside the GIF's canvas of " +
         std::to_string(screen.width) + " x " + std::to_string(screen.height) +
         " pixels (frame 1's size), so no pixel of it would show; move the layer onto the canvas";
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

std::string ReplacedMessage(const AnimationState& animation) {
  return "Add Still replaced the animation of " + Described(animation) + " with a new one.";
}
