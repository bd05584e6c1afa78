// Add Still killed at many points while it writes the new state file: the new
// file takes the state file's name only once it is whole, so a kill at any
// point leaves the old animation, and the next Add Motion carries on from it. The Add Still code is linked in, so that its writes can be cut.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plugin/EffectDialogData.h"
#include "tests/anim/TempDir.h"
#include "tests/fault/FaultHelpers.h"
#include "tests/fault/KillAfterBytes.h"
#include "tests/support/ControlIds.h"
#include "tests/support/PluginHarness.h"

extern "C" int32_t InitilizePlugin(PluginInfo* info);
extern "C" int32_t PluginEntryPoint(EffectRequest* request);

namespace {

TestImage Stripes(int w, int h, uint32_t a, uint32_t b) {
  TestImage image(w, h, a);
  for (int y = 0; y < h; ++y)
    for (int x = y % 3; x < w; x += 3) image.Set(x, y, b);
  return image;
}

class KillDuringStillTest : public InTempDir {
 protected:
  static void SetUpTestSuite() {
    still_ = new TestPlugin;
    still_->info.hab = 1;
    still_->info.hmodPlugin = PmModuleOfAddress(reinterpret_cast<const void*>(&InitilizePlugin));
    still_->registered = InitilizePlugin(&still_->info);
    still_->entry = PluginEntryPoint;
    motion_ = new TestPlugin(LoadTestPlugin("agmotion.so"));
  }
  RunResult Still(const TestImage& image, const std::string& gif) {
    return RunPlugin(*still_, image,
                     {Type(kFileName, gif), Type(kFrames, "3"), Type(kStillMaxColors, ""), Type(kPalette, ""),
                      Type(kTransIdx, ""), Type(kSizeW, ""), Type(kSizeH, ""), PressOk()});
  }
  RunResult Motion(const TestImage& image) {
    return RunPlugin(*motion_, image, {Check(kAutoCrop, 0), Check(kExpand, 0), Type(kX, "1"), Type(kY, "1"), PressOk()});
  }
  static TestPlugin* still_;
  static TestPlugin* motion_;
};

TestPlugin* KillDuringStillTest::still_ = nullptr;
TestPlugin* KillDuringStillTest::motion_ = nullptr;

TEST_F(KillDuringStillTest, AKillAtAnyPointLeavesTheOldAnimation) {
  ASSERT_EQ(still_->registered, 0);
  ASSERT_EQ(motion_->registered, 0);
  // The animation in progress, and the one that the Add Still under test starts.
  RunResult r = Still(Stripes(8, 6, 0x0000FF, 0xFFFFFF), "old.gif");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  const std::vector<uint8_t> oldBytes = ReadFile(kStateFileName);
  StateContents oldState, newState;
  ASSERT_EQ(ReadState(oldState), StateError::kNone);
  const TestImage next = Stripes(7, 5, 0xFF0000, 0x00FF00);
  CountWrites(static_cast<StillDialogData*>(still_->info.pluginData)->stateFile.writeHook);
  r = Still(next, "new.gif");
  const std::vector<size_t> sizes = StopCountingWrites(static_cast<StillDialogData*>(still_->info.pluginData)->stateFile.writeHook);
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  ASSERT_EQ(ReadState(newState), StateError::kNone);
  ASSERT_FALSE(SameAnimation(oldState, newState));

  for (size_t k : KillPoints(sizes)) {
    SCOPED_TRACE("killed after " + std::to_string(k) + " bytes");
    WriteFile(kStateFileName, oldBytes);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillAfterBytes(static_cast<StillDialogData*>(still_->info.pluginData)->stateFile.writeHook, k);
      Still(next, "new.gif");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    StateContents now;
    ASSERT_EQ(ReadState(now), StateError::kNone);
    ASSERT_TRUE(SameAnimation(now, oldState));
    // Only hidden temporary files may be left beside it.
    for (const auto& name : OtherFiles(".", {kStateFileName}))
      EXPECT_TRUE(name.rfind(".KVTAGIF1.DAT.", 0) == 0) << name;

    // The next Add Motion adds cell 2 to it.
    r = Motion(Stripes(4, 3, 0x00FF00, 0x0000FF));
    ASSERT_TRUE(r.messages.empty()) << r.messages[0];
    StateContents after;
    ASSERT_EQ(ReadState(after), StateError::kNone);
    EXPECT_EQ(after.header.framesStored, 2);
    EXPECT_EQ(after.header.gifFileName, "old.gif");
  }
}

}  // namespace
