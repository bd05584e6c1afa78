// Add Motion killed at many points while it appends a cell: the file is always
// the old animation or the new one (bytes left past the last counted cell do
// not count), and the next Add Motion works from it. The Add Motion code is
// linked in, so that its writes can be cut; Add Still is the loaded plug-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/EffectDialogData.h"
#include "tests/anim/TempDir.h"
#include "tests/fault/FaultHelpers.h"
#include "tests/fault/KillAfterBytes.h"
#include "tests/support/ControlIds.h"
#include "tests/support/GifDecode.h"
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

struct AppendCase {
  const char* name;
  int numFrames;  // the append under test is cell 2 of these
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class KillDuringAppendTest : public InTempDir, public ::testing::WithParamInterface<AppendCase> {
 protected:
  static void SetUpTestSuite() {
    motion_ = new TestPlugin;
    motion_->info.hab = 1;
    motion_->info.hmodPlugin = PmModuleOfAddress(reinterpret_cast<const void*>(&InitilizePlugin));
    motion_->registered = InitilizePlugin(&motion_->info);
    motion_->entry = PluginEntryPoint;
    still_ = new TestPlugin(LoadTestPlugin("agstill.so"));
  }
  RunResult Motion(const TestImage& image, const char* x) {
    return RunPlugin(*motion_, image, {Check(kAutoCrop, 0), Check(kExpand, 0), Type(kX, x), Type(kY, "1"), PressOk()});
  }
  static TestPlugin* still_;
  static TestPlugin* motion_;
};

TestPlugin* KillDuringAppendTest::still_ = nullptr;
TestPlugin* KillDuringAppendTest::motion_ = nullptr;

TEST_P(KillDuringAppendTest, TheStateFileIsAlwaysTheOldOrTheNewOne) {
  const int frames = GetParam().numFrames;
  ASSERT_EQ(still_->registered, 0);
  ASSERT_EQ(motion_->registered, 0);
  RunResult r = RunPlugin(*still_, Stripes(8, 6, 0x0000FF, 0xFFFFFF),
                          {Type(kFileName, "out.gif"), Type(kFrames, std::to_string(frames)),
                           Type(kStillMaxColors, ""), Type(kPalette, ""), Type(kTransIdx, ""), Type(kSizeW, ""),
                           Type(kSizeH, ""), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  const std::vector<uint8_t> oldBytes = ReadFile(kStateFileName);
  StateContents oldState, newState;
  ASSERT_EQ(ReadState(oldState), StateError::kNone);
  const TestImage cell = Stripes(5, 4, 0xFF0000, 0x00FF00);

  // How the append writes, and the file it leaves: the state just after its
  // last write, before anything else (the assembly) has run.
  CountWrites(static_cast<MotionDialogData*>(motion_->info.pluginData)->stateFile.writeHook);
  r = Motion(cell, "2");
  const std::vector<size_t> sizes = StopCountingWrites(static_cast<MotionDialogData*>(motion_->info.pluginData)->stateFile.writeHook);
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  size_t total = 0;
  for (size_t n : sizes) total += n;
  WriteFile(kStateFileName, oldBytes);
  std::filesystem::remove("out.gif");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KillAfterBytes(static_cast<MotionDialogData*>(motion_->info.pluginData)->stateFile.writeHook, total);
    Motion(cell, "2");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  ASSERT_EQ(ReadState(newState), StateError::kNone);
  ASSERT_EQ(newState.header.framesStored, 2);

  int sawOld = 0, sawNew = 0;
  for (size_t k : KillPoints(sizes)) {
    SCOPED_TRACE("killed after " + std::to_string(k) + " bytes");
    WriteFile(kStateFileName, oldBytes);
    std::filesystem::remove("out.gif");
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillAfterBytes(static_cast<MotionDialogData*>(motion_->info.pluginData)->stateFile.writeHook, k);
      Motion(cell, "2");
      _exit(0);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    StateContents now;
    ASSERT_EQ(ReadState(now), StateError::kNone);
    const bool isOld = SameAnimation(now, oldState);
    const bool isNew = SameAnimation(now, newState);
    ASSERT_TRUE(isOld || isNew);
    sawOld += isOld;
    sawNew += isNew;
    ASSERT_FALSE(std::filesystem::exists("out.gif"));

    // The next Add Motion: the count goes on from what the file holds.
    PmScriptedClearRecords();
    r = Motion(Stripes(3, 3, 0x00FF00, 0x0000FF), "0");
    const int stored = now.header.framesStored + 1;
    if (stored < frames) {
      ASSERT_TRUE(r.messages.empty()) << r.messages[0];
      StateContents after;
      ASSERT_EQ(ReadState(after), StateError::kNone);
      EXPECT_EQ(after.header.framesStored, stored);
    } else {
      // That was the last cell: the GIF holds every frame and the state file is gone.
      ASSERT_EQ(stored, frames);
      ASSERT_TRUE(r.messages.empty()) << r.messages[0];
      EXPECT_FALSE(std::filesystem::exists(kStateFileName));
      DecodedGif gif = DecodeGifFile("out.gif");
      ASSERT_TRUE(gif.ok) << gif.error;
      EXPECT_EQ(static_cast<int>(gif.frames.size()), frames);
    }
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

// The last cell is never appended: the call that adds it writes the GIF from
// the stored cells and that cell, and removes the state file only once the GIF
// is in place. Killed anywhere in the GIF's writing (the file size limit ends
// the process with SIGXFSZ part-way through a write), it leaves the state file
// byte for byte as it was, and the same Add Motion then finishes.
TEST_P(KillDuringAppendTest, KilledWhileWritingTheGifLeavesTheStoredFrames) {
  if (GetParam().numFrames != 3) GTEST_SKIP() << "one run is enough";
  ASSERT_EQ(still_->registered, 0);
  RunResult r = RunPlugin(*still_, Stripes(8, 6, 0x0000FF, 0xFFFFFF),
                          {Type(kFileName, "out.gif"), Type(kFrames, "3"), Type(kStillMaxColors, ""),
                           Type(kPalette, ""), Type(kTransIdx, ""), Type(kSizeW, ""), Type(kSizeH, ""), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  r = Motion(Stripes(5, 4, 0xFF0000, 0x00FF00), "2");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  const std::vector<uint8_t> twoStored = ReadFile(kStateFileName);
  const TestImage last = Stripes(4, 3, 0x00FF00, 0x0000FF);

  for (rlim_t limit : {rlim_t{0}, rlim_t{6}, rlim_t{13}, rlim_t{50}, rlim_t{100}}) {
    SCOPED_TRACE("GIF cut at " + std::to_string(limit) + " bytes");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit cap = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &cap);
      signal(SIGXFSZ, SIG_DFL);
      Motion(last, "0");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(ReadFile(kStateFileName), twoStored);
    EXPECT_FALSE(std::filesystem::exists("out.gif"));
  }
  EXPECT_FALSE(OtherFiles(".", {kStateFileName}).empty());  // what the killed calls left
  PmScriptedClearRecords();
  r = Motion(last, "0");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  EXPECT_FALSE(std::filesystem::exists(kStateFileName));
  DecodedGif gif = DecodeGifFile("out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.size(), 3u);
  EXPECT_GT(std::filesystem::file_size("out.gif"), 100u);  // every cut above fell inside it
  // The temporary GIFs that the killed calls left went with the next GIF written there.
  EXPECT_EQ(OtherFiles(".", {"out.gif"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Appends, KillDuringAppendTest, ::testing::Values(AppendCase{"ACellInTheMiddle", 3}),
                         [](const ::testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

}  // namespace
