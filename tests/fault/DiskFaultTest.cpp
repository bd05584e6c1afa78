// Add Still, Add Motion and the assembly when the disk is full or the folder is
// read-only: the user is told, nothing stored is lost, and the same step works
// once the cause is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/anim/TempDir.h"
#include "tests/fault/FaultHelpers.h"
#include "tests/support/ControlIds.h"
#include "tests/support/GifDecode.h"
#include "tests/support/PluginHarness.h"

namespace {

constexpr int kDiskKib = 64;
const char kGifIoError[] = "File i/o error";
const char kGifOpenError[] = "Could not open file for writing";

// Frame 1 and later cells: 64 x 48, a few colours in stripes.
TestImage Picture(uint32_t a, uint32_t b) {
  TestImage image(64, 48, a);
  for (int y = 0; y < 48; ++y)
    for (int x = (y % 8); x < 64; x += 8) image.Set(x, y, b);
  return image;
}

enum Step { ADD_STILL, ADD_MOTION, ASSEMBLY };
enum Cause { FULL_DISK, READ_ONLY };

struct DiskCase {
  const char* name;
  Step step;
  Cause cause;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class DiskFaultTest : public InTempDir, public ::testing::WithParamInterface<DiskCase> {
 protected:
  static void SetUpTestSuite() {
    still_ = new TestPlugin(LoadTestPlugin("agstill.so"));
    motion_ = new TestPlugin(LoadTestPlugin("agmotion.so"));
  }
  void SetUp() override {
    InTempDir::SetUp();
    root_ = dir_.string();
    std::filesystem::create_directories(root_ + "/state");
    std::filesystem::create_directories(root_ + "/gifs");
  }
  void TearDown() override {
    std::filesystem::current_path(root_);
    if (mounted_) UnmountSmallDisk(troubled_);
    chmod(troubled_.c_str(), 0700);
    InTempDir::TearDown();
  }

  // The folder that the fault hits: the state file's, or the GIF's for the assembly.
  // Empty when the fault can be made here, else why not.
  std::string PrepareFolder(const std::string& folder) {
    troubled_ = folder;
    if (geteuid() == 0) {
      mounted_ = MountSmallDisk(folder, kDiskKib);
      if (!mounted_) return "cannot mount a small tmpfs here";
    } else if (GetParam().cause == FULL_DISK) {
      return "a full disk needs a tmpfs, and mounting one needs root";
    }
    return "";
  }
  void Break() {
    if (GetParam().cause == FULL_DISK) {
      ASSERT_TRUE(FillDisk(troubled_, kDiskKib));
    } else if (mounted_) {
      ASSERT_TRUE(RemountSmallDisk(troubled_, true, kDiskKib));
    } else {
      chmod((troubled_ + "/" + kStateFileName).c_str(), 0444);
      chmod(troubled_.c_str(), 0555);
    }
  }
  void Mend() {
    if (GetParam().cause == FULL_DISK) {
      FreeDisk(troubled_);
    } else if (mounted_) {
      ASSERT_TRUE(RemountSmallDisk(troubled_, false, kDiskKib));
    } else {
      chmod(troubled_.c_str(), 0700);
      chmod((troubled_ + "/" + kStateFileName).c_str(), 0644);
    }
  }

  RunResult Still(const TestImage& image, int frames) {
    return RunPlugin(*still_, image,
                     {Type(kFileName, root_ + "/gifs/out.gif"), Type(kFrames, std::to_string(frames)),
                      Type(kStillMaxColors, ""), Type(kPalette, ""), Type(kTransIdx, ""), Type(kSizeW, ""),
                      Type(kSizeH, ""), PressOk()});
  }
  RunResult Motion(const TestImage& image) {
    return RunPlugin(*motion_, image, {Check(kAutoCrop, 0), Check(kExpand, 0), Type(kX, "0"), Type(kY, "0"), PressOk()});
  }

  std::string root_, troubled_;
  bool mounted_ = false;
  static TestPlugin* still_;
  static TestPlugin* motion_;
};

TestPlugin* DiskFaultTest::still_ = nullptr;
TestPlugin* DiskFaultTest::motion_ = nullptr;

TEST_P(DiskFaultTest, TheUserIsToldAndNothingStoredIsLost) {
  const DiskCase& c = GetParam();
  const std::string state = root_ + "/state";
  const std::string why = PrepareFolder(c.step == ASSEMBLY ? root_ + "/gifs" : state);
  if (!why.empty()) GTEST_SKIP() << why;
  std::filesystem::current_path(state);

  // An animation in progress: one frame of two (the next Add Motion is the
  // last), or of three when the Add Motion under test is not.
  const int frames = c.step == ASSEMBLY ? 2 : 3;
  RunResult started = Still(Picture(0x0000FF, 0xFFFFFF), frames);
  ASSERT_TRUE(started.messages.empty()) << started.messages[0];
  const std::vector<uint8_t> oldBytes = ReadFile(kStateFileName);
  StateContents before;
  ASSERT_EQ(ReadState(before), StateError::kNone);
  // A GIF of the target's name from an earlier run, which a failure must not touch.
  const std::string gif = root_ + "/gifs/out.gif";
  const std::vector<uint8_t> earlierGif = {'o', 'l', 'd'};
  WriteFile(gif, earlierGif);

  Break();
  if (HasFatalFailure()) return;
  RunResult r = c.step == ADD_STILL ? Still(Picture(0xFF0000, 0x00FF00), frames) : Motion(Picture(0xFF0000, 0x00FF00));
  ASSERT_EQ(r.messages.size(), 1u);
  if (c.step == ASSEMBLY) {
    EXPECT_EQ(r.messages[0], c.cause == FULL_DISK ? kGifIoError : kGifOpenError);
  } else {
    EXPECT_EQ(r.messages[0], kStateWriteFailedMessage);
  }

  // Nothing lost: the state file reads as before, the earlier GIF is as it was,
  // and no temporary file is left in either folder.
  StateContents after;
  ASSERT_EQ(ReadState(after), StateError::kNone);
  EXPECT_TRUE(SameAnimation(before, after));
  if (c.step == ADD_STILL) {
    EXPECT_EQ(ReadFile(kStateFileName), oldBytes);
  }
  EXPECT_EQ(ReadFile(gif), earlierGif);
  EXPECT_TRUE(OtherFiles(state, {kStateFileName, "filler"}).empty());
  EXPECT_TRUE(OtherFiles(root_ + "/gifs", {"out.gif", "filler"}).empty());

  // Once the cause is gone, the same step works.
  Mend();
  r = c.step == ADD_STILL ? Still(Picture(0xFF0000, 0x00FF00), frames) : Motion(Picture(0xFF0000, 0x00FF00));
  EXPECT_TRUE(r.messages.empty()) << r.messages[0];
  if (c.step == ASSEMBLY) {
    EXPECT_FALSE(std::filesystem::exists(kStateFileName));
    DecodedGif decoded = DecodeGifFile(gif);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.frames.size(), 2u);
  } else {
    ASSERT_EQ(ReadState(after), StateError::kNone);
    EXPECT_EQ(after.header.framesStored, c.step == ADD_STILL ? 1 : 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DiskFaultTest,
                         ::testing::Values(DiskCase{"AddStillFullDisk", ADD_STILL, FULL_DISK},
                                           DiskCase{"AddStillReadOnly", ADD_STILL, READ_ONLY},
                                           DiskCase{"AddMotionFullDisk", ADD_MOTION, FULL_DISK},
                                           DiskCase{"AddMotionReadOnly", ADD_MOTION, READ_ONLY},
                                           DiskCase{"AssemblyFullDisk", ASSEMBLY, FULL_DISK},
                                           DiskCase{"AssemblyReadOnly", ASSEMBLY, READ_ONLY}),
                         [](const ::testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

// A GIF named /dev/full: written in place (a device is never replaced), the
// writer's error is shown and the last cell is taken back.
class DeviceFullTest : public DiskFaultTest {};

TEST_F(DeviceFullTest, AGifOnDevFullReportsTheWriterErrorAndKeepsTheFrames) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  RunResult r = RunPlugin(*still_, Picture(0x0000FF, 0xFFFFFF),
                          {Type(kFileName, "/dev/full"), Type(kFrames, "2"), Type(kStillMaxColors, ""),
                           Type(kPalette, ""), Type(kTransIdx, ""), Type(kSizeW, ""), Type(kSizeH, ""), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  StateContents before;
  ASSERT_EQ(ReadState(before), StateError::kNone);

  r = Motion(Picture(0xFF0000, 0x00FF00));
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], kGifIoError);
  StateContents after;
  ASSERT_EQ(ReadState(after), StateError::kNone);
  EXPECT_TRUE(SameAnimation(before, after));
  EXPECT_TRUE(OtherFiles(".", {kStateFileName, "state", "gifs"}).empty());
}

}  // namespace
