// Two calls on one folder, and the call that adds the last frame failing at
// any allocation. The Add Motion code is linked in (its state file access and
// allocations can be reached); Add Still is the loaded plug-in, and the other
// calls are the real agif program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "plugin/EffectDialogData.h"
#include "tests/anim/TempDir.h"
#include "tests/fault/FaultHelpers.h"
#include "tests/support/ControlIds.h"
#include "tests/support/GifDecode.h"
#include "tests/support/PluginHarness.h"
#include "tests/support/SanitizerLog.h"

extern "C" int32_t InitilizePlugin(PluginInfo* info);
extern "C" int32_t PluginEntryPoint(EffectRequest* request);

#if !defined(__clang__)
// The replacements below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every allocation of this program goes through here, so that a test can make
// the n-th one from a chosen moment fail.
namespace {
long gFailAt = -1;  // count of the allocation that fails; -1: none
long gAllocations = 0;
bool gFailed = false;
}  // namespace

// The entry point, with no allocation failing once it has returned.
static int32_t EntryThenNoMoreFailures(EffectRequest* request) {
  int32_t result = PluginEntryPoint(request);
  gFailAt = -1;
  return result;
}

static void* Allocate(size_t n) {
  if (gFailAt >= 0 && ++gAllocations == gFailAt) {
    gFailed = true;
    gFailAt = -1;
    return nullptr;
  }
  return std::malloc(n == 0 ? 1 : n);
}

void* operator new(size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

const char kChanged[] =
    "The animation in KVTAGIF1.DAT was changed by another call\nsince this dialog opened;\nThe frame was not added.";

TestImage Stripes(int w, int h, uint32_t a, uint32_t b) {
  TestImage image(w, h, a);
  for (int y = 0; y < h; ++y)
    for (int x = y % 3; x < w; x += 3) image.Set(x, y, b);
  return image;
}

void WritePpm(const std::string& path, const TestImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.w << " " << image.h << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
}

std::string Agif() { return PluginDir() + "/agif"; }

// Where the agif runs of these tests put sanitizer reports.
std::string LogPrefix() { return "/tmp/agif-last-frame-" + std::to_string(getpid()) + "-sanitizer"; }

// A shell command that runs agif with `args` in the current folder.
std::string AgifCommand(const std::string& args) {
  return "exec env" + SanitizerEnvironmentWords(LogPrefix()) + " \"" + Agif() + "\" " + args + " >/dev/null 2>&1";
}

class LastFrameTest : public InTempDir {
 protected:
  static void SetUpTestSuite() {
    motion_ = new TestPlugin;
    motion_->info.hab = 1;
    motion_->info.hmodPlugin = PmModuleOfAddress(reinterpret_cast<const void*>(&InitilizePlugin));
    motion_->registered = InitilizePlugin(&motion_->info);
    motion_->entry = PluginEntryPoint;
    still_ = new TestPlugin(LoadTestPlugin("agstill.so"));
  }
  void SetUp() override {
    InTempDir::SetUp();
    ASSERT_EQ(still_->registered, 0);
    ASSERT_EQ(motion_->registered, 0);
    WhileDialogOpen() = nullptr;
    WritePpm("other.ppm", Stripes(6, 5, 0x00FFFF, 0x000000));
    WritePpm("first.ppm", Stripes(8, 6, 0xFFFF00, 0x0000FF));
  }
  void TearDown() override {
    WhileDialogOpen() = nullptr;
    Hook() = nullptr;
    EXPECT_EQ(TakeSanitizerReports(LogPrefix()), "");
    InTempDir::TearDown();
  }
  static StateWriteHook& Hook() { return static_cast<MotionDialogData*>(motion_->info.pluginData)->stateFile.writeHook; }
  void Start(int frames) {
    RunResult r = RunPlugin(*still_, Stripes(8, 6, 0x0000FF, 0xFFFFFF),
                            {Type(kFileName, "out.gif"), Type(kFrames, std::to_string(frames)),
                             Type(kStillMaxColors, ""), Type(kPalette, ""), Type(kTransIdx, ""), Type(kSizeW, ""),
                             Type(kSizeH, ""), PressOk()});
    ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  }
  RunResult Motion(const TestImage& image, const char* x) {
    PmScriptedClearRecords();
    return RunPlugin(*motion_, image, {Check(kAutoCrop, 0), Check(kExpand, 0), Type(kX, x), Type(kY, "1"), PressOk()});
  }
  static TestPlugin* still_;
  static TestPlugin* motion_;
};

TestPlugin* LastFrameTest::still_ = nullptr;
TestPlugin* LastFrameTest::motion_ = nullptr;

// A second Add Motion started between the first one's read of the file and its
// append (at the append's first write) waits for the first, then appends its
// own frame after it: both frames are stored, in turn.
TEST_F(LastFrameTest, ASecondCallDuringTheAppendWaitsItsTurn) {
  Start(5);
  pid_t second = -1;
  Hook() = [&second](size_t n) {
    if (second >= 0) return n;
    second = fork();
    if (second == 0) {
      const std::string command = AgifCommand("motion -q --no-auto-crop --x 7 other.ppm");
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the second call has the state file open (and is waiting for it).
    const std::string fds = "/proc/" + std::to_string(second) + "/fd";
    for (int tries = 0; tries < 500; ++tries) {
      bool open = false;
      std::error_code ec;
      for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code link;
        open = open || std::filesystem::read_symlink(fd.path(), link).filename() == kStateFileName;
      }
      if (open) break;
      usleep(10000);
    }
    usleep(50000);
    return n;
  };
  RunResult r = Motion(Stripes(5, 4, 0xFF0000, 0x00FF00), "2");
  Hook() = nullptr;
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  ASSERT_GT(second, 0);
  int status = 0;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  StateContents state;
  ASSERT_EQ(ReadState(state), StateError::kNone);
  ASSERT_EQ(state.header.framesStored, 3);
  EXPECT_EQ(state.cells[1].record.x, 2);  // this call's
  EXPECT_EQ(state.cells[2].record.x, 7);  // the second call's
  EXPECT_EQ(state.cells[2].record.w, 6);
}

// Another call while the Add Motion dialog is open: frames added meanwhile are
// counted on; a new or finished animation is not appended to.
TEST_F(LastFrameTest, AnotherCallWhileTheDialogIsOpen) {
  struct Case {
    const char* what;
    int frames;
    const char* other;  // agif arguments of the other call
    const char* message;  // nullptr: this call's frame is stored
  } cases[] = {
      {"adds a frame", 4, "motion -q --no-auto-crop --x 7 other.ppm", nullptr},
      {"adds the last frame", 3, "motion -q --no-auto-crop --x 7 other.ppm", nullptr},
      {"starts a new animation", 4, "still -q -o new.gif -n 4 first.ppm", kChanged},
      {"finishes the animation", 2, "motion -q --no-auto-crop --x 7 other.ppm", kChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("out.gif");
    Start(c.frames);
    std::vector<uint8_t> afterOther;
    WhileDialogOpen() = [&] {
      const std::string command = AgifCommand(c.other);
      ASSERT_EQ(std::system(command.c_str()), 0);
      afterOther = ReadFile(kStateFileName);
    };
    RunResult r = Motion(Stripes(5, 4, 0xFF0000, 0x00FF00), "2");
    WhileDialogOpen() = nullptr;
    if (c.message != nullptr) {
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_EQ(r.messages[0], c.message);
      EXPECT_EQ(ReadFile(kStateFileName), afterOther);  // the other call's file, untouched
      continue;
    }
    ASSERT_TRUE(r.messages.empty()) << r.messages[0];
    if (c.frames == 3) {  // this call added the last frame after the other call's
      EXPECT_FALSE(std::filesystem::exists(kStateFileName));
      DecodedGif gif = DecodeGifFile("out.gif");
      ASSERT_TRUE(gif.ok) << gif.error;
      ASSERT_EQ(gif.frames.size(), 3u);
      continue;
    }
    StateContents state;
    ASSERT_EQ(ReadState(state), StateError::kNone);
    ASSERT_EQ(state.header.framesStored, 3);
    EXPECT_EQ(state.cells[1].record.x, 7);  // the other call's
    EXPECT_EQ(state.cells[2].record.x, 2);  // this one's
  }
}

// The call that adds the last frame, with its n-th allocation failing, for
// every n until the call gets through: each failure leaves the stored frames
// byte for byte and no GIF or temporary file; the same call then finishes.
TEST_F(LastFrameTest, AnAllocationFailureAnywhereLeavesTheStoredFrames) {
  Start(3);
  ASSERT_TRUE(Motion(Stripes(5, 4, 0xFF0000, 0x00FF00), "2").messages.empty());
  const std::vector<uint8_t> twoStored = ReadFile(kStateFileName);
  const TestImage last = Stripes(4, 3, 0x00FF00, 0x0000FF);
  int failures = 0;
  motion_->entry = EntryThenNoMoreFailures;
  for (long n = 1; n < 20000; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    WriteFile(kStateFileName, twoStored);
    std::filesystem::remove("out.gif");
    // From the moment the dialog is open, through the action and the assembly.
    WhileDialogOpen() = [n] {
      gAllocations = 0;
      gFailed = false;
      gFailAt = n;
    };
    RunResult r = Motion(last, "0");
    gFailAt = -1;
    WhileDialogOpen() = nullptr;
    ASSERT_TRUE(OtherFiles(".", {kStateFileName, "out.gif", "other.ppm", "first.ppm"}).empty());
    if (!gFailed) {
      ASSERT_TRUE(r.messages.empty()) << r.messages[0];
      EXPECT_FALSE(std::filesystem::exists(kStateFileName));
      DecodedGif gif = DecodeGifFile("out.gif");
      ASSERT_TRUE(gif.ok) << gif.error;
      EXPECT_EQ(gif.frames.size(), 3u);
      break;
    }
    ++failures;
    if (std::filesystem::exists(kStateFileName)) {
      ASSERT_EQ(ReadFile(kStateFileName), twoStored);
      ASSERT_FALSE(std::filesystem::exists("out.gif"));
    } else {
      // Failed only after the GIF was in place and the state file gone.
      DecodedGif gif = DecodeGifFile("out.gif");
      ASSERT_TRUE(gif.ok) << gif.error;
      ASSERT_EQ(gif.frames.size(), 3u);
    }
  }
  motion_->entry = PluginEntryPoint;
  EXPECT_GT(failures, 20);
}

}  // namespace
