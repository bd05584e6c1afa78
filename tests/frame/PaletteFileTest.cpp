/*
 * The tests drive LoadNamedPalette and PaletteToColorTable. The loader opens PALETTE/<name>.PAL
 * relative to the current directory, so the fixture moves the process into a temporary folder, and
 * each file test writes its input there before loading. The conversion test needs no files and
 * builds its palette in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frame/Palette.h"

namespace {

// Runs each test in a fresh directory with a PALETTE folder.
class PaletteDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    char tmpl[] = "/tmp/agif-palette-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(mkdir("PALETTE", 0755), 0);
  }
  void TearDown() override {
    // Leave the folder before deleting it, so the process is not left in a directory that no
    // longer exists.
    ASSERT_EQ(chdir(old_), 0);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  static void Write(const std::string& path, size_t n) {
    std::ofstream f(path, std::ios::binary);
    // Bytes run 1..251 and repeat, so a zero in the result cannot have come from the file.
    for (size_t i = 0; i < n; ++i) f.put(static_cast<char>(i % 251 + 1));
  }

  char old_[PATH_MAX];
  std::string dir_;
};

TEST_F(PaletteDir, ReadsTheFirst800Bytes) {
  Write("PALETTE/sky.PAL", 900);
  NamedPalette p{};
  ASSERT_TRUE(LoadNamedPalette("sky", p));
  for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(p[i], i % 251 + 1) << i;
}

TEST_F(PaletteDir, ShortFileReadsAsZeroPadded) {
  Write("PALETTE/short.PAL", 10);
  NamedPalette p;
  // The 0xAA fill shows that bytes 10 and up are set to zero by the load and not just left alone.
  p.fill(0xAA);
  ASSERT_TRUE(LoadNamedPalette("short", p));
  for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(p[i], i < 10 ? i + 1 : 0) << i;
}

TEST_F(PaletteDir, EmptyNameReadsNothing) {
  NamedPalette p;
  p.fill(0x5A);
  EXPECT_TRUE(LoadNamedPalette("", p));
  for (uint8_t b : p) ASSERT_EQ(b, 0x5A);
}

// Each name would open an existing file if it were put into the path as it is.
TEST_F(PaletteDir, NamesThatLeaveTheFolderAreNotFound) {
  ASSERT_EQ(mkdir("PALETTE/sub", 0755), 0);
  Write("PALETTE/sub/x.PAL", 800);
  Write("PALETTE/a\\b.PAL", 800);
  Write("PALETTE/..PAL", 800);
  Write("PALETTE/...PAL", 800);
  Write("outside.PAL", 800);
  NamedPalette p{};
  // "." and ".." become ..PAL and ...PAL once the extension is added, which is why those two files
  // exist.
  for (const char* name : {"sub/x", "a\\b", ".", "..", "../outside", "missing"})
    EXPECT_FALSE(LoadNamedPalette(name, p)) << name;
}

TEST(PaletteToColorTable, TakesBlueGreenRedAndRepeatsEntryZero) {
  NamedPalette p{};
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 13 + 5);
  ColorTable t = PaletteToColorTable(p);
  for (int i = 0; i < 256; ++i) {
    // Each of the 200 entries takes four bytes, the fourth unused; slots 200..255 expect entry 0,
    // which is red 31, green 18, blue 5.
    const int e = i < 200 ? i : 0;
    EXPECT_EQ(TableRed(t, i), p[4 * e + 2]) << i;
    EXPECT_EQ(TableGreen(t, i), p[4 * e + 1]) << i;
    EXPECT_EQ(TableBlue(t, i), p[4 * e]) << i;
  }
}

}  // namespace
