// Where the finished GIF goes, one row per kind of target: what the target is
// before, and what must hold after the bytes are written to it.
#include "anim/GifOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/anim/TempDir.h"

namespace {

const std::string kBytes = "GIF89a, and the rest of it";

// The writer callback given to WriteGifOutput. A short write is reported as Io, so a result of
// None means fwrite accepted every byte.
GifWriteError WriteBytes(FILE* file) {
  if (file == nullptr) return GifWriteError::FileNotOpen;
  return fwrite(kBytes.data(), 1, kBytes.size(), file) == kBytes.size() ? GifWriteError::None : GifWriteError::Io;
}

// A file that cannot be opened reads as an empty string, which then fails the comparison with
// kBytes.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A failed ASSERT here returns from Put only, not from its caller; the test body looks at
// HasFatalFailure for that.
void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
  // It also has to follow the write, because writing to a file can clear its set-user-ID and
  // set-group-ID bits.
  ASSERT_EQ(chmod(path.c_str(), mode), 0);  // past the umask
}

// The mask 07777 keeps the set-ID and sticky bits along with the permissions, so 06755 and 0755
// compare as different.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// lstat looks at the name itself, where stat would follow the link and report the file behind it.
bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Everything in the folder but the names a row made itself.
std::vector<std::string> Leftovers(const std::vector<std::string>& made) {
  // Only the current folder is listed, not what lies in its subfolders; a row that writes into one
  // has to look there itself.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (std::find(made.begin(), made.end(), entry.path().filename().string()) == made.end())
      left.push_back(entry.path().filename().string());
  return left;
}

// One row of the table. The test calls make, writes to the name it returned, closes fd if one was
// opened, then calls check and compares the folder with made.
struct TargetCase {
  const char* name;
  // Makes the target; returns the name to write to. `fd` gets a descriptor the
  // row keeps open (or -1).
  std::function<std::string(int& fd)> make;
  // Checks what the write left.
  std::function<void(int fd)> check;
  std::vector<std::string> made;  // the names the row itself made
};

// GoogleTest finds this by its name and prints the row's name in messages instead of the bytes of
// the struct.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

// A file name on Linux may have 255 bytes, so a temporary name built by adding even ".tmp" to this
// one would be too long (258). It must be defined above kTargets, which copies it while being
// initialised.
const std::string kLong(254, 'g');  // as long as the File Name field takes

const TargetCase kTargets[] = {
    {"ANewName",
     [](int&) { return std::string("new.gif"); },
     [](int) {
       EXPECT_EQ(ReadAll("new.gif"), kBytes);
       // The umask can only be read by setting it, so it is put back at once. With 022 the
       // expected mode is 0644.
       mode_t mask = umask(0);
       umask(mask);
       EXPECT_EQ(ModeOf("new.gif"), 0666 & ~mask);
     },
     {"new.gif"}},
    {"AnExistingFileKeepsItsPermissionBits",
     [](int&) {
       Put("old.gif", "old bytes", 0640);
       return std::string("old.gif");
     },
     [](int) {
       EXPECT_EQ(ReadAll("old.gif"), kBytes);
       EXPECT_EQ(ModeOf("old.gif"), 0640u);
     },
     {"old.gif"}},
    {"SetUserAndGroupIdAreDropped",
     [](int&) {
       // 06755 is set-user-ID (04000) and set-group-ID (02000) on top of 0755; only the last part
       // may remain.
       Put("tool.gif", "old bytes", 06755);
       return std::string("tool.gif");
     },
     [](int) {
       EXPECT_EQ(ReadAll("tool.gif"), kBytes);
       EXPECT_EQ(ModeOf("tool.gif"), 0755u);
     },
     {"tool.gif"}},
    {"ASymbolicLinkKeepsPointingAtTheNewFile",
     [](int&) {
       std::filesystem::create_directory("real");
       Put("real/anim.gif", "old bytes", 0600);
       // A relative link target is resolved from the folder the link is in, here the current one.
       std::filesystem::create_symlink("real/anim.gif", "link.gif");
       return std::string("link.gif");
     },
     [](int) {
       EXPECT_TRUE(IsLink("link.gif"));
       EXPECT_EQ(ReadAll("real/anim.gif"), kBytes);
       EXPECT_EQ(ModeOf("real/anim.gif"), 0600u);
       std::vector<std::string> inReal;
       // Leftovers does not see into this folder, so the row lists it here.
       for (const auto& e : std::filesystem::directory_iterator("real")) inReal.push_back(e.path().filename());
       EXPECT_EQ(inReal, std::vector<std::string>{"anim.gif"});  // no temporary file left beside it
     },
     {"link.gif", "real"}},
    {"ANameAsLongAsTheFieldTakes",
     [](int&) {
       Put(kLong, "old bytes", 0644);
       return kLong;
     },
     [](int) { EXPECT_EQ(ReadAll(kLong), kBytes); },
     {kLong}},
    // Written through the descriptor, at its offset: the bytes before stay.
    {"OurDescriptorByDevFd",
     [](int& fd) {
       Put("log", "HEAD", 0644);
       fd = open("log", O_WRONLY);
       // Offset 4 is just past "HEAD"; a write that started at 0 would overwrite it.
       lseek(fd, 4, SEEK_SET);
       return "/dev/fd/" + std::to_string(fd);
     },
     [](int) {
       EXPECT_EQ(ReadAll("log"), "HEAD" + kBytes);
       EXPECT_FALSE(IsLink("log"));
     },
     {"log"}},
    {"OurDescriptorByProcSelfInAppendMode",
     [](int& fd) {
       Put("log", "HEAD", 0644);
       // With O_APPEND each write goes to the end of the file, so no seek is needed to keep
       // "HEAD".
       fd = open("log", O_WRONLY | O_APPEND);
       return "/proc/self/fd/" + std::to_string(fd);
     },
     [](int) { EXPECT_EQ(ReadAll("log"), "HEAD" + kBytes); },
     {"log"}},
    {"OurDescriptorByProcPid",
     [](int& fd) {
       Put("log", "HEAD", 0644);
       fd = open("log", O_WRONLY | O_APPEND);
       return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
     },
     [](int) { EXPECT_EQ(ReadAll("log"), "HEAD" + kBytes); },
     {"log"}},
    {"ALinkToOurDescriptor",
     [](int& fd) {
       Put("log", "HEAD", 0644);
       fd = open("log", O_WRONLY | O_APPEND);
       std::filesystem::create_symlink("/dev/fd/" + std::to_string(fd), "out.gif");
       return std::string("out.gif");
     },
     [](int) {
       EXPECT_EQ(ReadAll("log"), "HEAD" + kBytes);
       // The link must still be there: the bytes go through it to the descriptor and do not
       // replace it with a regular file.
       EXPECT_TRUE(IsLink("out.gif"));
     },
     {"log", "out.gif"}},
};

class GifTargetTest : public InTempDir, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(GifTargetTest, TheBytesReachTheTargetAndNothingElseChanges) {
  const TargetCase& c = GetParam();
  int fd = -1;
  std::string target = c.make(fd);
  // Stops here if a Put inside make failed, before anything is written to a half-made target.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(WriteGifOutput(target, WriteBytes), GifWriteError::None);
  // Closed before the checks, so check receives the number of a closed descriptor and must not use
  // it.
  if (fd >= 0) close(fd);
  c.check(fd);
  EXPECT_EQ(Leftovers(c.made), std::vector<std::string>{}) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Targets, GifTargetTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// A FIFO is written as it stands, for whoever reads it; it is not replaced.
TEST_F(InTempDir, AFifoWithAReaderGetsTheBytes) {
  ASSERT_EQ(mkfifo("pipe.gif", 0600), 0);
  std::string got;
  // Opening a FIFO for reading waits until a writer opens it, so the reader needs its own thread.
  // Its loop ends when read returns 0, once the last writer has closed.
  std::thread reader([&] {
    int fd = open("pipe.gif", O_RDONLY);
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, size_t(n));
    close(fd);
  });
  EXPECT_EQ(WriteGifOutput("pipe.gif", WriteBytes), GifWriteError::None);
  // If the write never opened the pipe, the reader would still be blocked in open and join would
  // hang. With O_NONBLOCK this open fails at once when no reader is left, instead of waiting for
  // one.
  int release = open("pipe.gif", O_WRONLY | O_NONBLOCK);  // a reader still waiting for a writer is let go
  if (release >= 0) close(release);
  reader.join();
  // Compared only after join, so the string needs no lock.
  EXPECT_EQ(got, kBytes);
  struct stat st {};
  ASSERT_EQ(lstat("pipe.gif", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The name is made from the folder and the two numbers, with nothing of the target's own name: 20
// characters here, even for a target as long as kLong.
TEST(GifTempName, IsShortWhateverTheTargetIsCalled) {
  EXPECT_EQ(GifTempName("some/folder", 4194304, 99), "some/folder/.agif-4194304-99.tmp");
}

}  // namespace
