// One animation per folder through the real agif: calls at the same time take
// turns, a build keeps its animation to itself, a refused or failed call keeps
// the animation in progress byte for byte, and a last frame whose GIF could
// not be written can be added again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"
#include "tests/support/GifDecode.h"
#include "tests/support/SanitizerLog.h"

namespace {

const char* const kStateFile = "KVTAGIF1.DAT";
const uint8_t kSky[3] = {40, 90, 200};
const uint8_t kRed[3] = {220, 30, 30};

// The stored count, read from the header.
int FramesStored(const std::string& state) {
  if (state.size() < 536) return -1;
  int32_t v = 0;
  std::memcpy(&v, state.data() + 532, 4);
  return v;
}

struct OneFolderTest : ::testing::Test {
  ScratchDir dir;
  ScratchDir logs;  // sanitizer reports of the agif runs started here
  std::string LogPrefix() const { return logs / "sanitizer"; }
  void TearDown() override { EXPECT_EQ(TakeSanitizerReports(LogPrefix()), ""); }

  // A w x h sky with a 4 x 4 box at (x, y).
  std::string Frame(const std::string& name, int x, int y, int w = 24, int h = 16) {
    PngLayout image{w, h, PNG_COLOR_TYPE_RGB, 8, false, RgbWithBox(w, h, kSky, x, y, x + 4, y + 4, kRed), {}, {}};
    WriteFile(dir / name, EncodePng(image));
    return name;
  }
  AgifRun Agif(const std::vector<std::string>& args) { return RunAgif(dir.path, args); }
  // Starts agif in the folder without waiting for it; its output is dropped,
  // or its standard error goes to the file `errFile` names in the folder.
  // `extra` adds variables ("NAME=value").
  pid_t StartAgif(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
                  const std::string& errFile = "") {
    const std::string program = AgifProgram();
    std::vector<std::string> env = SanitizerEnvironment(LogPrefix());
    env.insert(env.end(), extra.begin(), extra.end());
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_RDWR);
      if (null < 0 || chdir(dir.path.c_str()) != 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (!errFile.empty()) {
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0) _exit(126);
        dup2(err, 2);
      }
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return child;
  }
  static int Finish(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(OneFolderTest, TwoMotionsAtOnceBothStoreTheirFrame) {
  ASSERT_EQ(Agif({"still", "-q", "-o", "out.gif", "-n", "30", Frame("a.png", 0, 0)}).status, 0);
  Frame("b.png", 10, 6);
  Frame("c.png", 3, 9);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t first = StartAgif({"motion", "-q", "b.png"});
    pid_t second = StartAgif({"motion", "-q", "c.png"});
    EXPECT_EQ(Finish(first), 0);
    EXPECT_EQ(Finish(second), 0);
    ASSERT_EQ(FramesStored(ReadWholeFile(dir / kStateFile)), 1 + 2 * (round + 1));
  }
}

// Many calls at once: each says the frame it stored itself, every frame once,
// and the last one that the GIF was written.
TEST_F(OneFolderTest, EachOfManyMotionsAtOnceTellsTheFrameItStored) {
  constexpr int kMotions = 15;
  const std::string frames = std::to_string(kMotions + 1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(Agif({"still", "-o", "out.gif", "-n", frames, Frame("a.png", 0, 0)}).status, 0);
    std::vector<pid_t> calls;
    for (int k = 1; k <= kMotions; ++k) {
      const std::string name = "m" + std::to_string(k) + ".png";
      Frame(name, k, k % 12);
      calls.push_back(StartAgif({"motion", name}, {}, "err" + std::to_string(k)));
    }
    std::vector<std::string> told;
    for (int k = 1; k <= kMotions; ++k) {
      EXPECT_EQ(Finish(calls[size_t(k - 1)]), 0);
      told.push_back(ReadWholeFile(dir / ("err" + std::to_string(k))));
    }
    std::sort(told.begin(), told.end(), [](const std::string& a, const std::string& b) {
      return std::atoi(a.c_str() + a.find("frame ") + 6) < std::atoi(b.c_str() + b.find("frame ") + 6);
    });
    std::vector<std::string> expected;
    for (int k = 2; k <= kMotions; ++k)
      expected.push_back("agif: frame " + std::to_string(k) + " of " + frames + " stored\n");
    expected.push_back("agif: frame " + frames + " of " + frames + " stored; the GIF out.gif was written\n");
    EXPECT_EQ(told, expected);
    DecodedGif gif = DecodeGifFile(dir / "out.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), size_t(kMotions + 1));
  }
}

// Builds at once in one folder, each to its GIF: each temporary GIF stays
// locked until it has its name, so no build's clean-up takes another's.
TEST_F(OneFolderTest, ManyBuildsAtOnceEachWriteTheirGif) {
  constexpr int kBuilds = 20;
  std::vector<pid_t> builds;
  const std::string a = Frame("a.png", 0, 0), b = Frame("b.png", 9, 5);
  for (int k = 0; k < kBuilds; ++k)
    builds.push_back(StartAgif({"build", "-q", "-o", "out" + std::to_string(k) + ".gif", a, b}));
  for (int k = 0; k < kBuilds; ++k) {
    SCOPED_TRACE("build " + std::to_string(k));
    EXPECT_EQ(Finish(builds[size_t(k)]), 0);
    DecodedGif gif = DecodeGifFile(dir / ("out" + std::to_string(k) + ".gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 2u);
  }
  EXPECT_EQ(ListDir(dir.path).size(), size_t(kBuilds + 2)) << "something was left beside the GIFs";
}

TEST_F(OneFolderTest, BuildsKeepTheirAnimationToThemselves) {
  // An animation in progress in the folder, and two builds at once beside it.
  ASSERT_EQ(Agif({"still", "-q", "-o", "mine.gif", "-n", "5", Frame("a.png", 0, 0)}).status, 0);
  const std::string inProgress = ReadWholeFile(dir / kStateFile);
  std::vector<std::string> small = {"build", "-q", "-o", "small.gif", Frame("s1.png", 1, 1), Frame("s2.png", 9, 5),
                                    Frame("s3.png", 18, 10)};
  std::vector<std::string> large = {"build", "-q", "-o", "large.gif"};
  for (int k = 0; k < 4; ++k) large.push_back(Frame("l" + std::to_string(k) + ".png", 2 + 6 * k, 3, 32, 20));
  for (int round = 0; round < 3; ++round) {
    pid_t a = StartAgif(small), b = StartAgif(large);
    EXPECT_EQ(Finish(a), 0);
    EXPECT_EQ(Finish(b), 0);
    DecodedGif s = DecodeGifFile(dir / "small.gif"), l = DecodeGifFile(dir / "large.gif");
    ASSERT_TRUE(s.ok && l.ok) << s.error << l.error;
    EXPECT_EQ(s.width, 24);
    EXPECT_EQ(s.frames.size(), 3u);
    EXPECT_EQ(l.width, 32);
    EXPECT_EQ(l.frames.size(), 4u);
  }
  EXPECT_EQ(ReadWholeFile(dir / kStateFile), inProgress);
  // Nothing of the builds is left but their GIFs.
  std::vector<std::string> expected = {kStateFile, "a.png", "l0.png", "l1.png", "l2.png", "l3.png", "large.gif",
                                       "s1.png",   "s2.png", "s3.png", "small.gif"};
  EXPECT_EQ(ListDir(dir.path), expected);
}

TEST_F(OneFolderTest, ABuildThatFailsLeavesTheFolderAsItFoundIt) {
  std::vector<uint8_t> png = EncodePng({24, 16, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(24 * 16 * 3, 90), {}, {}});
  WriteFile(dir / "cut.png", std::vector<uint8_t>(png.begin(), png.end() - 30));  // its header reads well
  std::vector<std::string> before = {"a.png", "b.png", "cut.png"};
  AgifRun run = Agif({"build", "-q", "-o", "out.gif", Frame("a.png", 0, 0), Frame("b.png", 5, 5), "cut.png"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(ListDir(dir.path), before);
}

// A refused Add Still registers and runs anew in every call: the animation in
// progress is not lost to it.
TEST_F(OneFolderTest, ARefusedStillKeepsTheAnimationInProgress) {
  ASSERT_EQ(Agif({"still", "-q", "-o", "out.gif", "-n", "3", Frame("a.png", 0, 0)}).status, 0);
  ASSERT_EQ(Agif({"motion", "-q", Frame("b.png", 8, 8)}).status, 0);
  const std::string inProgress = ReadWholeFile(dir / kStateFile);
  const std::vector<std::vector<std::string>> refused = {
      {"--delay", "abc"},
      {"-o", "/no/such/dir/x.gif"},
      {"-o", "."},  // a folder
      {"--max-colors", "2"},
      {"--palette", "nosuch"},
  };
  for (const auto& fields : refused) {
    SCOPED_TRACE(fields[0] + " " + fields[1]);
    std::vector<std::string> args = {"still", "-q", "-o", "x.gif"};
    args.insert(args.end(), fields.begin(), fields.end());
    args.push_back("a.png");
    AgifRun run = Agif(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadWholeFile(dir / kStateFile), inProgress);
  }
  AgifRun list = Agif({"plugins"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(ReadWholeFile(dir / kStateFile), inProgress);
  // The animation goes on where it was.
  EXPECT_EQ(Agif({"motion", "-q", Frame("c.png", 16, 2)}).status, 0);
  DecodedGif gif = DecodeGifFile(dir / "out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.size(), 3u);
}

// The last frame's GIF goes to a pipe whose reader stops early: "File i/o
// error", the stored frames are as they were, and the same call, repeated with
// a reader that takes it all, finishes.
TEST_F(OneFolderTest, APipeClosedEarlyLeavesTheLastFrameToAddAgain) {
  // Noise, so that the GIF is larger than what a pipe holds.
  auto noise = [&](const std::string& name, uint32_t seed) {
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (uint8_t& v : rgb) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    WriteFile(dir / name, EncodePng({320, 240, PNG_COLOR_TYPE_RGB, 8, false, rgb, {}, {}}));
    return name;
  };
  ASSERT_EQ(Agif({"still", "-q", "-o", "out.gif", "-n", "3", noise("a.png", 1)}).status, 0);
  ASSERT_EQ(Agif({"motion", "-q", "--no-auto-crop", noise("b.png", 2)}).status, 0);
  const std::string twoStored = ReadWholeFile(dir / kStateFile);
  ASSERT_FALSE(twoStored.empty());
  ASSERT_EQ(mkfifo((dir / "out.gif").c_str(), 0600), 0);
  noise("c.png", 3);

  auto reader = [&](size_t take, const std::string& copy) {
    pid_t child = fork();
    if (child == 0) {
      int in = open((dir / "out.gif").c_str(), O_RDONLY);
      int out = copy.empty() ? -1 : open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      char buffer[4096];
      size_t got = 0;
      ssize_t n;
      while (got < take && (n = read(in, buffer, std::min(sizeof buffer, take - got))) > 0) {
        if (out >= 0 && write(out, buffer, size_t(n)) != n) _exit(1);
        got += size_t(n);
      }
      _exit(0);
    }
    return child;
  };
  // A reader still waiting for a writer is let go.
  auto release = [&] {
    int w = open((dir / "out.gif").c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) close(w);
  };
  pid_t early = reader(10, "");
  AgifRun cut = Agif({"motion", "-q", "--no-auto-crop", "c.png"});
  release();
  EXPECT_EQ(Finish(early), 0);
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("File i/o error"), std::string::npos) << cut.err;
  EXPECT_TRUE(ReadWholeFile(dir / kStateFile) == twoStored) << "the stored frames changed";

  pid_t whole = reader(SIZE_MAX, dir / "got.gif");
  AgifRun again = Agif({"motion", "-q", "--no-auto-crop", "c.png"});
  release();
  EXPECT_EQ(Finish(whole), 0);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(FileExists(dir / kStateFile));
  DecodedGif gif = DecodeGifFile(dir / "got.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.size(), 3u);
  EXPECT_GT(ReadWholeFile(dir / "got.gif").size(), size_t{1} << 17);
}

// A build ended by a signal takes its private folder with it, and a build
// removes the private folders that builds killed outright left behind, but
// not those of a build still running.
TEST_F(OneFolderTest, AnInterruptedBuildLeavesNoPrivateFolder) {
  auto noise = [&](const std::string& name, uint32_t seed) {
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (uint8_t& v : rgb) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    WriteFile(dir / name, EncodePng({320, 240, PNG_COLOR_TYPE_RGB, 8, false, rgb, {}, {}}));
    return name;
  };
  noise("a.png", 1);
  noise("b.png", 2);
  const std::string tmp = dir / "tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir / "out.gif").c_str(), 0600), 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    pid_t build = StartAgif({"build", "-q", "-o", "out.gif", "a.png", "b.png"}, {"TMPDIR=" + tmp});
    // The GIF is larger than a pipe holds: once its first bytes are read, the
    // build waits for the reader, with both frames in its private folder.
    int in = open((dir / "out.gif").c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    char signature[6];
    ASSERT_EQ(read(in, signature, sizeof signature), 6);
    EXPECT_EQ(ListDir(tmp).size(), 1u);
    kill(build, sig);
    int status = 0;
    ASSERT_EQ(waitpid(build, &status, 0), build);
    close(in);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(ListDir(tmp), std::vector<std::string>{});
  }
  unlink((dir / "out.gif").c_str());

  // One left by a build killed outright, one of a build that still holds it,
  // and one of another program.
  for (const char* name : {"agif-build-killed", "agif-build-running", "other-keep"}) {
    ASSERT_EQ(mkdir((tmp + "/" + name).c_str(), 0700), 0);
    WriteFile(tmp + "/" + name + "/" + kStateFile, std::string(4096, 'x'));
  }
  int running = open((tmp + "/agif-build-running").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(running, LOCK_EX), 0);
  pid_t build = StartAgif({"build", "-q", "-o", "small.gif", Frame("s1.png", 1, 1), Frame("s2.png", 9, 5)},
                          {"TMPDIR=" + tmp});
  EXPECT_EQ(Finish(build), 0);
  close(running);
  EXPECT_EQ(ListDir(tmp), (std::vector<std::string>{"agif-build-running", "other-keep"}));
}

// A registration killed part-way leaves its empty scratch folder; the next
// call that registers removes it, and leaves nothing of its own.
TEST_F(OneFolderTest, TheNextRegistrationRemovesAKilledOnesScratchFolder) {
  const std::string tmp = dir / "tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((tmp + "/agif-register-Ab12cD").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((tmp + "/agif-register-mine").c_str(), 0700), 0);
  EXPECT_EQ(RunAgif(dir.path, {"plugins"}, {"TMPDIR=" + tmp}).status, 0);
  EXPECT_EQ(ListDir(tmp), std::vector<std::string>{"agif-register-mine"});
}

}  // namespace
