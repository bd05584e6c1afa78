// Names that are not plain files, and names too long for their field, through
// the real agif: descriptors, FIFOs, palette folders and links, input images
// that are no plain file, and option texts that the dialog would have cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/host/RunAgif.h"
#include "tests/support/GifDecode.h"
#include "tests/support/SanitizerLog.h"

namespace {

const char* const kStateFile = "KVTAGIF1.DAT";
constexpr int kDeadline = 120;  // seconds; only a hang comes near it
constexpr int kRefusalDeadline = 10;  // seconds, for a refusal that comes before any plug-in is loaded

// A 16 x 12 picture with a 4 x 4 box at (x, y), as binary PPM.
void Picture(const std::string& path, int x, int y) {
  std::string bytes = "P6\n16 12\n255\n";
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 16; ++col) {
      bool box = col >= x && col < x + 4 && row >= y && row < y + 4;
      bytes += box ? std::string("\xdc\x1e\x1e", 3) : std::string("\x28\x5a\xc8", 3);
    }
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void Put(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Reads a FIFO to its end on a thread of its own.
// It is a reader from the start: a writer that opens without waiting finds it.
struct FifoReader {
  std::string path;
  std::string bytes;
  int early;
  std::thread thread;
  explicit FifoReader(const std::string& fifo)
      : path(fifo), early(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread([this] {
          int fd = open(path.c_str(), O_RDONLY);  // returns once the writer is there
          if (early >= 0) close(early);
          char buffer[4096];
          ssize_t n;
          while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
          if (fd >= 0) close(fd);
        }) {}
  // Once the writer is gone: a reader still waiting for one is let go.
  std::string Finish() {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    thread.join();
    return bytes;
  }
};

DecodedGif Decode(const std::string& dir, const std::string& bytes) {
  Put(dir + "/.agif-test-decoded.gif", bytes);
  DecodedGif gif = DecodeGifFile(dir + "/.agif-test-decoded.gif");
  unlink((dir + "/.agif-test-decoded.gif").c_str());
  return gif;
}

struct AgifTargets : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    Picture(dir / "a.ppm", 1, 1);
    Picture(dir / "b.ppm", 9, 6);
  }
  AgifRun Agif(const std::vector<std::string>& args) { return RunAgifWithin(kDeadline, dir.path, args); }

  // `script` run by sh in the folder, with $AGIF the program; the exit status.
  int Shell(const std::string& script) {
    const std::string logPrefix = dir / ".agif-test-sanitizer";
    std::vector<std::string> env = SanitizerEnvironment(logPrefix);
    env.push_back("AGIF=" + AgifProgram());
    pid_t child = fork();
    if (child == 0) {
      if (chdir(dir.path.c_str()) != 0) _exit(126);
      // The script gets standard input, output and error, as from a terminal,
      // and no descriptor of the test's.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      alarm(kDeadline);
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::string reports = TakeSanitizerReports(logPrefix);
    EXPECT_EQ(reports, "") << script;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// `-o /dev/stdout` writes through the descriptor the shell gave, at its
// offset: what the file held before stays in front of the GIF.
TEST_F(AgifTargets, DevStdoutWritesIntoTheFileItIsRedirectedTo) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"appended", "printf KEEP >out; \"$AGIF\" build -q -o /dev/stdout a.ppm b.ppm >>out"},
      {"after earlier output", "{ printf KEEP; \"$AGIF\" build -q -o /dev/stdout a.ppm b.ppm; } >out"},
      {"by /dev/fd", "printf KEEP >out; \"$AGIF\" build -q -o /dev/fd/7 a.ppm b.ppm 7>>out"},
      {"by /proc/self/fd", "printf KEEP >out; \"$AGIF\" build -q -o /proc/self/fd/1 a.ppm b.ppm >>out"},
      // The plug-in's diagnostics are held back meanwhile, but not its standard error.
      {"standard error", "printf KEEP >out; \"$AGIF\" build -q -o /dev/stderr a.ppm b.ppm 2>>out"},
      {"in two calls", "printf KEEP >out; \"$AGIF\" still -q -o /dev/stdout -n 2 a.ppm && "
                       "\"$AGIF\" motion -q b.ppm >>out"},
      // `-o -` is standard output.
      {"dash", "printf KEEP >out; \"$AGIF\" build -q -o - a.ppm b.ppm >>out"},
      {"dash in two calls", "printf KEEP >out; \"$AGIF\" still -q -o - -n 2 a.ppm && \"$AGIF\" motion -q b.ppm >>out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Shell(c.script), 0);
    std::string out = ReadWholeFile(dir / "out");
    ASSERT_EQ(out.compare(0, 4, "KEEP"), 0) << "the file's first bytes were lost";
    DecodedGif gif = Decode(dir.path, out.substr(4));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 16);
    EXPECT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"a.ppm", "b.ppm", "out"}));
    unlink((dir / "out").c_str());
  }
}

// A descriptor name means a descriptor of the call that writes the GIF, one
// that its caller handed it: the last Add Motion may run long after the name
// was typed, where that number is a file agif opened itself. Without it the
// call fails as for a file it cannot open and keeps the stored frames; the
// same call with the descriptor open writes the GIF.
TEST_F(AgifTargets, ADescriptorNameIsOneTheWritingCallWasHanded) {
  const struct {
    const char* name;
    const char* start;     // what runs first (exit 0)
    const char* refused;   // exit 1, stderr in err
    const char* repeated;  // exit 0; the GIF ends up in out
    const char* message;   // what err says
  } cases[] = {
      {"/dev/fd/3 in a later call", "\"$AGIF\" still -q -o /dev/fd/3 -n 2 a.ppm 3>out",
       "\"$AGIF\" motion -q b.ppm 2>err", "\"$AGIF\" motion -q b.ppm 3>out",
       "Could not open file for writing"},
      {"- with standard output closed", "\"$AGIF\" still -q -o - -n 2 a.ppm >out",
       "\"$AGIF\" motion -q b.ppm >&- 2>err", "\"$AGIF\" motion -q b.ppm >out",
       "Could not open file for writing"},
      {"given, but not for writing", "\"$AGIF\" still -q -o /dev/fd/3 -n 2 a.ppm 3>out",
       "\"$AGIF\" motion -q b.ppm 3<out 2>err", "\"$AGIF\" motion -q b.ppm 3>out",
       "descriptor 3 was given, but not for writing"},
      // A number the build opens for itself (its state file, its folder).
      {"a build's /dev/fd/4", "true", "\"$AGIF\" build -q -o /dev/fd/4 a.ppm b.ppm 2>err",
       "\"$AGIF\" build -q -o /dev/fd/4 a.ppm b.ppm 4>out", "means descriptor 4 of the call that writes the GIF"},
      {"a build's standard output, closed", "true", "\"$AGIF\" build -q -o - a.ppm b.ppm >&- 2>err",
       "\"$AGIF\" build -q -o - a.ppm b.ppm >out", "means descriptor 1 of the call that writes the GIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Shell(c.start), 0);
    const std::string stateBefore = FileExists(dir / kStateFile) ? ReadWholeFile(dir / kStateFile) : "";
    EXPECT_EQ(Shell(c.refused), 1);
    EXPECT_NE(ReadWholeFile(dir / "err").find(c.message), std::string::npos)
        << ReadWholeFile(dir / "err");
    EXPECT_EQ(FileExists(dir / kStateFile) ? ReadWholeFile(dir / kStateFile) : "", stateBefore)
        << "the stored frames changed";
    EXPECT_EQ(FileExists(dir / "out") ? ReadWholeFile(dir / "out") : "", "") << "something was written";
    ASSERT_EQ(Shell(c.repeated), 0);
    DecodedGif gif = DecodeGifFile(dir / "out");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"a.ppm", "b.ppm", "err", "out"}));
    unlink((dir / "out").c_str());
    unlink((dir / "err").c_str());
  }
}

// Add Still tests a new GIF name beside it and never makes or removes the name
// itself: another call's GIF may arrive there at any moment.
TEST_F(AgifTargets, AddStillTestsANewNameWithoutTouchingIt) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
  AgifRun run = Agif({"still", "-q", "-o", "new.gif", "-n", "2", "a.ppm"});
  EXPECT_EQ(run.status, 0) << run.err;
  alignas(inotify_event) char buffer[16384];
  ssize_t n = read(watch, buffer, sizeof buffer);
  close(watch);
  ASSERT_GT(n, 0);
  for (ssize_t at = 0; at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    EXPECT_NE(std::string(event->len > 0 ? event->name : ""), "new.gif") << "mask " << event->mask;
    at += ssize_t(sizeof(inotify_event) + event->len);
  }
  EXPECT_FALSE(FileExists(dir / "new.gif"));
  // A name the folder cannot take is still refused.
  run = Agif({"still", "-q", "-o", "no-such-folder/new.gif", "-n", "2", "a.ppm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("GIF File name invalid."), std::string::npos) << run.err;
  // So is a link that leads nowhere, and the note says so.
  ASSERT_EQ(symlink("no-such-folder/real.gif", (dir / "dangling.gif").c_str()), 0);
  run = Agif({"still", "-q", "-o", "dangling.gif", "-n", "2", "a.ppm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is a symbolic link to no-such-folder/real.gif, which leads nowhere"), std::string::npos)
      << run.err;
  unlink((dir / "dangling.gif").c_str());
}

// A FIFO as the GIF: the name check does not wait for a reader, the GIF goes
// to whoever reads, and the FIFO stays a FIFO.
TEST_F(AgifTargets, AFifoWithAReaderGetsTheGif) {
  ASSERT_EQ(mkfifo((dir / "pipe.gif").c_str(), 0600), 0);
  {
    FifoReader reader(dir / "pipe.gif");
    AgifRun run = Agif({"build", "-q", "-o", "pipe.gif", "a.ppm", "b.ppm"});
    EXPECT_EQ(run.status, 0) << run.err;
    DecodedGif gif = Decode(dir.path, reader.Finish());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 2u);
  }
  // Add Still tests the name with nobody reading yet; the last Add Motion writes.
  AgifRun still = Agif({"still", "-q", "-o", "pipe.gif", "-n", "2", "a.ppm"});
  ASSERT_EQ(still.status, 0) << still.err;
  // With nobody reading, the last Add Motion does not wait (holding the state
  // file's lock, every other call would wait behind it): it is refused and
  // keeps the frame stored.
  const std::string stored = ReadWholeFile(dir / kStateFile);
  AgifRun unread = Agif({"motion", "-q", "b.ppm"});
  EXPECT_EQ(unread.status, 1) << unread.err;
  EXPECT_NE(unread.err.find("is a FIFO that no program reads yet"), std::string::npos) << unread.err;
  EXPECT_EQ(ReadWholeFile(dir / kStateFile), stored);
  FifoReader reader(dir / "pipe.gif");
  AgifRun motion = Agif({"motion", "-q", "b.ppm"});
  EXPECT_EQ(motion.status, 0) << motion.err;
  DecodedGif gif = Decode(dir.path, reader.Finish());
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.size(), 2u);
  struct stat st {};
  ASSERT_EQ(lstat((dir / "pipe.gif").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"a.ppm", "b.ppm", "pipe.gif"}));
}

// An input image that is no plain file, named or in a folder, is told at once
// as an unreadable one is: exit status 2 and its name. Nothing waits for a
// FIFO's writer or a terminal's typing, and no frame is left out unsaid.
TEST_F(AgifTargets, AnInputThatIsNoPlainFileIsToldAtOnce) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);  // nobody types on it
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string tty = ptsname(terminal);
  ASSERT_EQ(mkfifo((dir / "pipe.ppm").c_str(), 0600), 0);
  ASSERT_EQ(symlink("pipe.ppm", (dir / "to-pipe.ppm").c_str()), 0);
  for (const char* folder : {"gone", "fifo"}) {
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0700), 0);
    for (const char* name : {"01.ppm", "02.ppm", "05.ppm"}) Picture(dir / folder + "/" + name, 1, 1);
  }
  ASSERT_EQ(symlink("nowhere.ppm", (dir / "gone/03.ppm").c_str()), 0);
  Picture(dir / "gone/04.ppm", 9, 6);
  Picture(dir / "fifo/03.ppm", 9, 6);
  ASSERT_EQ(mkfifo((dir / "fifo/04.ppm").c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"build", "-q", "-o", "out.gif", "gone/"}, "gone/03.ppm: cannot open: No such file or directory"},
      {{"build", "-q", "-o", "out.gif", "fifo"}, "fifo/04.ppm: is a FIFO, not an image file"},
      {{"still", "-q", "-o", "out.gif", "pipe.ppm"}, "pipe.ppm: is a FIFO, not an image file"},
      {{"motion", "-q", "pipe.ppm"}, "pipe.ppm: is a FIFO, not an image file"},
      {{"build", "-q", "-o", "out.gif", "a.ppm", "pipe.ppm"}, "pipe.ppm: is a FIFO, not an image file"},
      {{"build", "-q", "-o", "out.gif", "to-pipe.ppm", "b.ppm"}, "to-pipe.ppm: is a FIFO, not an image file"},
      {{"still", "-q", "-o", "out.gif", tty}, tty + ": is a device, not an image file"},
      {{"motion", "-q", tty}, tty + ": is a device, not an image file"},
      {{"build", "-q", "-o", "out.gif", "a.ppm", tty}, tty + ": is a device, not an image file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    AgifRun run = RunAgifWithin(kRefusalDeadline, dir.path, c.args);
    EXPECT_EQ(run.status, 2) << run.err;  // -1: it waited until the deadline
    EXPECT_NE(run.err.find("agif: " + c.says), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(dir / "out.gif"));
    EXPECT_FALSE(FileExists(dir / kStateFile));
    unlink((dir / "out.gif").c_str());
    unlink((dir / kStateFile).c_str());
  }
  close(terminal);
}

// Only a plain file inside PALETTE/ is a palette.
TEST_F(AgifTargets, APaletteIsAPlainFileInsideThePaletteFolder) {
  ScratchDir outside;
  Put(outside / "far.PAL", std::string(800, '\x7f'));
  ASSERT_EQ(mkdir((dir / "PALETTE").c_str(), 0700), 0);
  Put(dir / "PALETTE/plain.PAL", std::string(800, '\x10'));
  const struct {
    const char* name;
    std::function<void(const std::string& palette)> make;  // palette: the path of PALETTE/<name>.PAL
    bool found;
  } cases[] = {
      {"plain", [](const std::string&) {}, true},
      {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, false},
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
      {"inside", [](const std::string& p) { ASSERT_EQ(symlink("plain.PAL", p.c_str()), 0); }, true},
      {"outside", [&](const std::string& p) { ASSERT_EQ(symlink((outside / "far.PAL").c_str(), p.c_str()), 0); },
       false},
      {"updown", [](const std::string& p) { ASSERT_EQ(symlink("../PALETTE/plain.PAL", p.c_str()), 0); }, true},
      {"device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(dir / "PALETTE/" + c.name + ".PAL");
    AgifRun run = Agif({"still", "-q", "-o", "x.gif", "--palette", c.name, "--transparent-index", "0", "a.ppm"});
    if (c.found) {
      EXPECT_EQ(run.status, 0) << run.err;
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err.find("Palette not found;\nEnter a valid palette name."), 0u) << run.err;
    }
    unlink((dir / kStateFile).c_str());
  }
}

// An option text longer than its field is refused before anything runs: the
// dialog would cut it, and a cut file name names another file (here the
// 254-character prefix, which must stay as it is).
TEST_F(AgifTargets, OptionsLongerThanTheirFieldExitTwoAndTouchNothing) {
  const std::string prefix(254, 'p');
  Put(dir / prefix, "an unrelated file");
  ASSERT_EQ(mkdir((dir / "PALETTE").c_str(), 0700), 0);
  Put(dir / ("PALETTE/" + std::string(63, 'q') + ".PAL"), std::string(800, '\x10'));
  ASSERT_EQ(Agif({"still", "-q", "-o", "x.gif", "-n", "3", "a.ppm"}).status, 0);
  const std::string state = ReadWholeFile(dir / kStateFile);
  const std::vector<std::string> before = ListDir(dir.path);

  const struct {
    std::vector<std::string> args;
    const char* option;
  } cases[] = {
      {{"still", "-o", prefix + "x", "a.ppm"}, "--file"},
      {{"build", "-o", prefix + ".gif", "a.ppm", "b.ppm"}, "--file"},
      {{"demo", "-o", prefix + "x"}, "--file"},
      {{"still", "-o", "y.gif", "--palette", std::string(63, 'q') + "r", "a.ppm"}, "--palette"},
      {{"still", "-o", "y.gif", "--gif-comment", std::string(255, 'c'), "a.ppm"}, "--gif-comment"},
      {{"still", "-o", "y.gif", "--delay", "10000000", "a.ppm"}, "--delay"},
      {{"motion", "--comment", std::string(257, 'c'), "b.ppm"}, "--comment"},
      {{"motion", "--x=-10000", "b.ppm"}, "--x"},
      {{"still", "-o", "y.gif", "-n", "100", "a.ppm"}, "--frames"},
      {{"still", "-o", "y.gif", "-n", "1", "a.ppm"}, "--frames"},
      {{"still", "-o", "y.gif", "-n", "many", "a.ppm"}, "--frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    AgifRun run = Agif(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(std::string("agif: ") + c.option), std::string::npos) << run.err;
    EXPECT_EQ(ListDir(dir.path), before);
    EXPECT_EQ(ReadWholeFile(dir / prefix), "an unrelated file");
    EXPECT_TRUE(ReadWholeFile(dir / kStateFile) == state) << "the animation in progress changed";
  }

  // At the limit the whole text is typed: the GIF takes the full 254-character name.
  ASSERT_EQ(Agif({"motion", "-q", "--comment", std::string(256, 'c'), "b.ppm"}).status, 0);
  ASSERT_EQ(unlink((dir / prefix).c_str()), 0);
  AgifRun built = Agif({"build", "-q", "-o", prefix, "a.ppm", "b.ppm"});
  ASSERT_EQ(built.status, 0) << built.err;
  DecodedGif gif = DecodeGifFile(dir / prefix);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.size(), 2u);
}

// The host's limits are no larger than the fields': every text at its limit
// reaches the plug-in whole (the dialog notes any text it cut).
TEST_F(AgifTargets, EveryTextAtItsLimitReachesTheDialogWhole) {
  const std::vector<std::string> still = {
      "still", "-q", "-o", std::string(254, 'f'), "-n", "99", "--cell-comment", std::string(254, 'c'),
      "--gif-comment", std::string(254, 'g'), "--palette", std::string(63, 'p'), "--delay", "1000000",
      "--loops", "1000000", "--size-w", "1000000", "--size-h", "1000000", "--max-colors", "1000",
      "--transparent-index", "1000", "a.ppm"};
  AgifRun refused = Agif(still);
  EXPECT_EQ(refused.status, 1) << refused.err;  // the palette is not there
  EXPECT_EQ(refused.err.find("was cut"), std::string::npos) << refused.err;

  ASSERT_EQ(Agif({"still", "-q", "-o", "x.gif", "-n", "3", "a.ppm"}).status, 0);
  AgifRun motion = Agif({"motion", "-q", "--x", "10000", "--y", "10000", "--delay", "1000000", "--max-colors",
                         "1000", "--comment", std::string(256, 'm'), "b.ppm"});
  EXPECT_EQ(motion.status, 1) << motion.err;  // the delay is out of range
  EXPECT_EQ(motion.err.find("was cut"), std::string::npos) << motion.err;
}

}  // namespace
