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
#include "host/prep/Workers.h"
#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"

namespace {

std::vector<uint8_t> Flat(uint8_t value) {
  PngLayout layout{8, 4, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(8 * 4 * 3, value), {}, {}};
  return EncodePng(layout);
}

// 128 x 160 pixels, each of its own colour: more than the pass counts.
std::vector<uint8_t> Photograph() {
  PngLayout layout{128, 160, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {}};
  for (uint32_t i = 0; i < 128 * 160; ++i)
    for (int shift : {16, 8, 0}) layout.samples.push_back(uint8_t(i * 2654435761u >> shift));
  return EncodePng(layout);
}

std::vector<uint8_t> FlatPhotographSize(uint8_t value) {
  PngLayout layout{128, 160, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(128 * 160 * 3, value), {}, {}};
  return EncodePng(layout);
}

// Where frame 1's colours are too many the pass ends after it, but the
// images read beside it are kept for the cells: none is decoded twice, and
// an image that cannot be read is read again by the cells, which tell why.
TEST(FramePassTest, ImagesReadBesideFrameOneAreKept) {
  const struct {
    const char* name;
    int bad;  // the image that is not a PNG, or -1
    size_t leastKept;
  } cases[] = {
      {"every image readable", -1, 2},
      {"the second unreadable", 1, 1},
      {"the third unreadable", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> images;
    for (int i = 0; i < 4; ++i) {
      images.push_back(dir / ("f" + std::to_string(i) + ".png"));
      if (i == c.bad)
        WriteFile(images.back(), std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
      else
        WriteFile(images.back(), i == 0 ? Photograph() : FlatPhotographSize(uint8_t(40 * i)));
    }
    ASSERT_EQ(mkdir((dir / "kept").c_str(), 0700), 0);
    const FrameStore store{dir / "kept"};
    FramePrep prep;
    FramePass pass;
    std::string error;
    // Two images at once: the second is read beside frame 1 wherever the
    // workers can run two.
    ASSERT_TRUE(RunFramePass(images, prep, store, 2, 128 * 160, nullptr, nullptr, pass, error)) << error;
    EXPECT_TRUE(pass.tooManyColors);
    EXPECT_EQ(pass.read, 1u);
    EXPECT_GE(pass.kept, WorkerThreads() >= 3 ? c.leastKept : 1);
    if (c.bad >= 0) {
      EXPECT_LE(pass.kept, size_t(c.bad));
    }
    prep.kept = &store;
    prep.keptCount = pass.kept;
    FramePipeline frames;
    StartFramePipeline(frames, images, prep, 2, false);
    for (int i = 0; i < 4; ++i) {
      PreparedFrame frame = TakePreparedFrame(frames);
      if (i == c.bad) {
        EXPECT_FALSE(frame.ok);
        EXPECT_NE(frame.error.find(images[size_t(i)]), std::string::npos) << frame.error;
        break;
      }
      ASSERT_TRUE(frame.ok) << frame.error;
      if (i > 0) {
        EXPECT_EQ(frame.picture.pixels.front(), uint8_t(40 * i)) << "frame " << i;
      }
    }
    for (size_t i = 0; i < pass.kept; ++i)
      EXPECT_FALSE(FileExists(dir / ("kept/frame" + std::to_string(i) + ".raw"))) << "frame " << i << " not taken";
  }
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
