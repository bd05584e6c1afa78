// The maker's first pass: every image read once, its repeats found, and the
// frames kept for the cells only as far as the disk budget holds them; the
// cells read the others from their images.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/prep/FramePass.h"
#include "host/prep/FrameStore.h"
#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"

namespace {

std::vector<uint8_t> Flat(uint8_t value) {
  PngLayout layout{8, 4, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(8 * 4 * 3, value), {}, {}};
  return EncodePng(layout);
}

TEST(FramePassTest, FramesAreKeptAsFarAsTheBudgetHolds) {
  const struct {
    const char* name;
    uint64_t largestPixels;  // what the plan says the largest image has
    size_t kept;
  } cases[] = {
      {"all kept", 32, 4},
      {"only frame 1 fits the budget", kMostKeptBytes, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> images;
    for (uint8_t v : {10, 10, 200, 90}) {  // the second repeats the first
      images.push_back(dir / ("f" + std::to_string(images.size()) + ".png"));
      WriteFile(images.back(), Flat(v));
    }
    ASSERT_EQ(mkdir((dir / "kept").c_str(), 0700), 0);
    const FrameStore store{dir / "kept"};
    FramePrep prep;
    FramePass pass;
    std::string error;
    ASSERT_TRUE(RunFramePass(images, prep, store, 2, c.largestPixels, nullptr, nullptr, pass, error)) << error;
    EXPECT_EQ(pass.read, 4u);
    EXPECT_EQ(pass.kept, c.kept);
    EXPECT_EQ(pass.repeats, (std::vector<uint8_t>{0, 1, 0, 0}));
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.kept; ++i) expected.push_back("frame" + std::to_string(i) + ".raw");
    EXPECT_EQ(ListDir(dir / "kept"), expected);
    // The cells take the kept frames and read the rest.
    prep.kept = &store;
    prep.keptCount = pass.kept;
    FramePipeline frames;
    StartFramePipeline(frames, images, prep, 2, false);
    for (uint8_t v : {10, 10, 200, 90}) {
      PreparedFrame frame = TakePreparedFrame(frames);
      ASSERT_TRUE(frame.ok) << frame.error;
      EXPECT_EQ(frame.picture.pixels.front(), v);
    }
    EXPECT_TRUE(ListDir(dir / "kept").empty());
  }
}

}  // namespace
