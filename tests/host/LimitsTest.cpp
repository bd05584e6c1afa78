// Every limit at its edge through the real agif: the last value taken and the
// first one refused, so that a limit moved by one is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"
#include "tests/support/GifDecode.h"

namespace {

constexpr int kW = 16, kH = 12;  // frame 1's screen
const uint8_t kSky[3] = {40, 90, 200};
const uint8_t kRed[3] = {220, 30, 30};

struct Limit {
  const char* name;
  std::vector<std::string> still;  // run first when not empty (exit 0)
  std::vector<std::string> call;
  int status;
  int frames = -1;        // the GIF's frame count, when a GIF is written
  int totalDelay = -1;    // their delays' sum in hundredths, when given
};

std::vector<std::string> Images(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(i % 2 ? "b.ppm" : "a.ppm");
  return names;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Three frames: the cell at the edge is stored (or refused), not written.
const std::vector<std::string> kStill = {"still", "-q", "-o", "out.gif", "-n", "3", "a.ppm"};
// A 4 x 4 cell placed at the option's position.
std::vector<std::string> SmallAt(const char* axis, int at) {
  return {"motion", "-q", "--no-auto-crop", std::string(axis) + "=" + std::to_string(at), "small.ppm"};
}

const Limit kLimits[] = {
    // A cell with one column or row on the screen is stored; one beyond it is not.
    {"last column", kStill, SmallAt("--x", kW - 1), 0},
    {"past the last column", kStill, SmallAt("--x", kW), 1},
    {"first column from the left", kStill, SmallAt("--x", -3), 0},
    {"left of the first column", kStill, SmallAt("--x", -4), 1},
    {"last row", kStill, SmallAt("--y", kH - 1), 0},
    {"past the last row", kStill, SmallAt("--y", kH), 1},
    // The size limit may be the image's own size, not more.
    {"size limit the image's width", {}, {"still", "-q", "-o", "out.gif", "-n", "2", "--size-w", "16", "a.ppm"}, 0},
    {"size limit past the image's width", {}, {"still", "-q", "-o", "out.gif", "-n", "2", "--size-w", "17", "a.ppm"}, 1},
    {"size limit the image's height", {}, {"still", "-q", "-o", "out.gif", "-n", "2", "--size-h", "12", "a.ppm"}, 0},
    {"size limit past the image's height", {}, {"still", "-q", "-o", "out.gif", "-n", "2", "--size-h", "13", "a.ppm"}, 1},
    // Frames per second, 1 to 100.
    {"--fps 100", {}, {"build", "-q", "-o", "out.gif", "--fps", "100", "a.ppm", "b.ppm"}, 0, 2},
    {"--fps 101", {}, {"build", "-q", "-o", "out.gif", "--fps", "101", "a.ppm", "b.ppm"}, 2},
    {"--fps 1", {}, {"build", "-q", "-o", "out.gif", "--fps", "1", "a.ppm", "b.ppm"}, 0, 2},
    {"--fps 0", {}, {"build", "-q", "-o", "out.gif", "--fps", "0", "a.ppm", "b.ppm"}, 2},
    // The longest delay a frame can show, 655.35 s: repeats merged up to it,
    // and split beyond it.
    {"repeats merged to the longest delay", {},
     {"build", "-q", "-o", "out.gif", "--optimize", "--delay", "327675", "a.ppm", "a.ppm", "b.ppm"}, 0, 2,
     65535 + 32768},  // the three images' 983.025 s, to the nearest hundredth
    {"repeats beyond the longest delay", {},
     {"build", "-q", "-o", "out.gif", "--optimize", "--delay", "327680", "a.ppm", "a.ppm", "b.ppm"}, 0, -1,
     3 * 32768},
    {"the longest delay", {}, {"build", "-q", "-o", "out.gif", "--delay", "655350", "a.ppm", "b.ppm"}, 0, 2,
     2 * 65535},
    {"a delay past the longest", {}, {"build", "-q", "-o", "out.gif", "--delay", "655360", "a.ppm", "b.ppm"}, 1},
    // The frame count, 2 to 99.
    {"-n 99", {}, {"still", "-q", "-o", "out.gif", "-n", "99", "a.ppm"}, 0},
    {"-n 100", {}, {"still", "-q", "-o", "out.gif", "-n", "100", "a.ppm"}, 2},
    {"-n 2", {}, {"still", "-q", "-o", "out.gif", "-n", "2", "a.ppm"}, 0},
    {"-n 1", {}, {"still", "-q", "-o", "out.gif", "-n", "1", "a.ppm"}, 2},
    {"99 images", {}, Concat({"build", "-q", "--plain", "-o", "out.gif"}, Images(99)), 0, 99},
    {"100 images", {}, Concat({"build", "-q", "--plain", "-o", "out.gif"}, Images(100)), 2},
    // The maker takes any number, in runs of 99 through the plug-ins.
    {"100 images made", {}, Concat({"build", "-q", "-o", "out.gif"}, Images(100)), 0, 100},
    {"199 images made", {}, Concat({"build", "-q", "-o", "out.gif"}, Images(199)), 0, 199},
    {"2 images", {}, Concat({"build", "-q", "-o", "out.gif"}, Images(2)), 0, 2},
    {"1 image", {}, Concat({"build", "-q", "-o", "out.gif"}, Images(1)), 2},
};

void PrintTo(const Limit& c, std::ostream* os) { *os << c.name; }

class LimitTest : public ::testing::TestWithParam<Limit> {};

TEST_P(LimitTest, TheEdgeIsWhereItIsSaid) {
  const Limit& c = GetParam();
  ScratchDir dir;
  WriteFile(dir / "a.ppm", EncodePpm(kW, kH, RgbWithBox(kW, kH, kSky, 1, 1, 5, 5, kRed)));
  WriteFile(dir / "b.ppm", EncodePpm(kW, kH, RgbWithBox(kW, kH, kSky, 9, 6, 13, 10, kRed)));
  WriteFile(dir / "small.ppm", EncodePpm(4, 4, RgbWithBox(4, 4, kRed, 1, 1, 3, 3, kSky)));
  if (!c.still.empty()) {
    AgifRun still = RunAgif(dir.path, c.still);
    ASSERT_EQ(still.status, 0) << still.err;
  }
  AgifRun run = RunAgif(dir.path, c.call);
  EXPECT_EQ(run.status, c.status) << run.err;
  // A hint never suggests the option that was given.
  if (std::find(c.call.begin(), c.call.end(), "--no-auto-crop") != c.call.end()) {
    EXPECT_EQ(run.err.find("--no-auto-crop stores it anyway"), std::string::npos) << run.err;
  }
  if (c.frames < 0 && c.totalDelay < 0) return;
  DecodedGif gif = DecodeGifFile(dir / "out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  if (c.frames >= 0) {
    EXPECT_EQ(int(gif.frames.size()), c.frames);
  }
  if (c.totalDelay >= 0) {
    int total = 0;
    for (const DecodedFrame& frame : gif.frames) total += frame.delay;
    EXPECT_EQ(total, c.totalDelay);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitTest, ::testing::ValuesIn(kLimits), [](const auto& info) {
  std::string name;
  for (const char* at = info.param.name; *at != '\0'; ++at)
    name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
  return name;
});

}  // namespace
