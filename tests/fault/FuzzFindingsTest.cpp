// What the fuzz targets found, kept as ordinary cases: each input that once
// crashed or lost data, through the plug-ins as the host loads them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/anim/TempDir.h"
#include "tests/fault/FaultHelpers.h"
#include "tests/support/ControlIds.h"
#include "tests/support/GifDecode.h"
#include "tests/support/PluginHarness.h"

namespace {

class FuzzFindingsTest : public InTempDir {
 protected:
  static void SetUpTestSuite() {
    still_ = new TestPlugin(LoadTestPlugin("agstill.so"));
    motion_ = new TestPlugin(LoadTestPlugin("agmotion.so"));
  }
  void Start(const std::string& gif, int frames) {
    TestImage image(6, 4, 0x0000FF);
    image.Fill(2, 1, 4, 2, 0xFFFFFF);
    RunResult r = RunPlugin(*still_, image,
                            {Type(kFileName, gif), Type(kFrames, std::to_string(frames)), Type(kStillMaxColors, ""),
                             Type(kPalette, ""), Type(kTransIdx, ""), Type(kSizeW, ""), Type(kSizeH, ""), PressOk()});
    ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  }
  RunResult Motion() {
    return RunPlugin(*motion_, TestImage(3, 2, 0xFF0000),
                     {Check(kAutoCrop, 0), Check(kExpand, 0), Type(kX, "1"), Type(kY, "1"), PressOk()});
  }
  static TestPlugin* still_;
  static TestPlugin* motion_;
};

TestPlugin* FuzzFindingsTest::still_ = nullptr;
TestPlugin* FuzzFindingsTest::motion_ = nullptr;

struct HeaderPatch {
  const char* what;
  size_t offset;
  int32_t value;
};

// Header fields whose values no Add Still writes; Add Motion once overflowed
// on a size limit of -2^31 while clipping the cell.
const HeaderPatch kDamagedHeaders[] = {
    {"height limit -2^31", 612, INT32_MIN},
    {"width limit -2^31", 608, INT32_MIN},
    {"width limit -1", 608, -1},
    {"height limit -7", 612, -7},
};

TEST_F(FuzzFindingsTest, AHeaderWithANegativeSizeLimitIsDamagedAndKept) {
  Start("out.gif", 3);
  const std::vector<uint8_t> good = ReadFile(kStateFileName);
  for (const HeaderPatch& patch : kDamagedHeaders) {
    SCOPED_TRACE(patch.what);
    std::vector<uint8_t> bytes = good;
    const uint32_t v = static_cast<uint32_t>(patch.value);
    for (size_t i = 0; i < 4; ++i) bytes[patch.offset + i] = static_cast<uint8_t>(v >> (8 * i));
    WriteFile(kStateFileName, bytes);
    RunResult r = Motion();
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], kStateDamagedMessage);
    EXPECT_EQ(ReadFile(kStateFileName), bytes);
  }
}

// A GIF given the state file's own name replaced the state file during the
// assembly, which then removed it: the finished GIF was lost.
TEST_F(FuzzFindingsTest, AGifNamedLikeTheStateFileIsKept) {
  Start(kStateFileName, 2);
  RunResult r = Motion();
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  ASSERT_TRUE(std::filesystem::exists(kStateFileName));
  DecodedGif gif = DecodeGifFile(kStateFileName);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.size(), 2u);
  // It is a GIF now, not an animation in progress.
  r = Motion();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], kStateDamagedMessage);
}

}  // namespace
