#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/CellColors.h"
#include "tests/frame/CellFixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class NoteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/agif-note-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
    std::ofstream(path_) << "an older and much longer line that must go\n";
  }
  void TearDown() override {
    unsetenv("AGIF_NOTE_FILE");
    std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(NoteFile, ReplacesTheFileWithOneLine) {
  ColorTable palette{};
  TableRed(palette, 12) = 10;
  TableGreen(palette, 12) = 200;
  TableBlue(palette, 12) = 255;
  struct Case {
    int transIdx;
    const char* line;
  };
  for (const Case& c : {Case{12, "idx=12 rgb=10,200,255\n"}, Case{-1, "idx=-1 rgb=0,0,0\n"}}) {
    setenv("AGIF_NOTE_FILE", path_.c_str(), 1);
    uint8_t px8 = 0;
    const std::vector<uint8_t> cell = CellOf({{1, 1, 1}});
    MarkTransparentPixels(HostWith(), cell.data(), 1, 1, 1, &px8, 1, palette, c.transIdx);
    EXPECT_EQ(ReadFile(path_), c.line);
  }
}

TEST_F(NoteFile, UnsetEmptyOrUnwritableStillMarks) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "/nonexistent-dir/note.txt"}) {
    if (value)
      setenv("AGIF_NOTE_FILE", value, 1);
    else
      unsetenv("AGIF_NOTE_FILE");
    uint8_t px8 = 9;
    const std::vector<uint8_t> cell = CellOf({kHostTransparent});
    MarkTransparentPixels(HostWith(), cell.data(), 1, 1, 1, &px8, 4, ColorTable{}, -1);
    EXPECT_EQ(px8, 4);
  }
  EXPECT_EQ(ReadFile(path_), "an older and much longer line that must go\n");
}

// The 24-bit image may be wider than the 8-bit one (a cropped cell); only the
// first w pixels of each of its rows count, and only the low byte of the index.
TEST(MarkTransparentPixels, WalksTheWiderImageByItsStride) {
  const Rgb T = kHostTransparent, o{0, 0, 0};
  const std::vector<uint8_t> cell = CellOf({T, o, T, T,  //
                                            o, T, o, T});
  std::vector<uint8_t> px8 = {5, 5, 5, 5, 5, 5};
  MarkTransparentPixels(HostWith(), cell.data(), 4, 3, 2, px8.data(), 256 + 17, ColorTable{}, -1);
  EXPECT_EQ(px8, (std::vector<uint8_t>{17, 5, 17, 5, 17, 5}));
}

// Every pixel is tested on its own three bytes: near misses in any byte, the
// palette's colour and the host's, next to each other, at row ends and at the
// end of an image allocated to its last byte (where a wider read would show
// under the address sanitizer), for images narrower than their stride.
TEST(MarkTransparentPixels, MarksExactlyThePixelsOfEitherTransparentColour) {
  const Rgb host = kHostTransparent, pal{10, 20, 30};
  const Rgb near[] = {{254, 0, 255}, {255, 1, 255}, {255, 0, 254}, {10, 20, 31}, {11, 20, 30}, {0, 0, 0}};
  ColorTable palette{};
  TableRed(palette, 3) = pal[0];
  TableGreen(palette, 3) = pal[1];
  TableBlue(palette, 3) = pal[2];
  struct Shape {
    int w, stride, h;
  } shapes[] = {{1, 1, 5}, {2, 2, 3}, {7, 7, 4}, {5, 9, 3}, {16, 17, 2}};
  uint32_t seed = 99;
  for (const Shape& sh : shapes) {
    for (int transIdx : {-1, 3}) {
      std::vector<Rgb> pixels(static_cast<size_t>(sh.stride * sh.h));
      for (Rgb& c : pixels) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t pick = (seed >> 24) % 8;
        c = pick == 0 ? host : pick == 1 ? pal : near[pick - 2];
      }
      pixels.back() = host;  // the very last pixel of the image
      const std::vector<uint8_t> cell = CellOf(pixels);
      std::vector<uint8_t> px8(static_cast<size_t>(sh.w * sh.h), 1);
      MarkTransparentPixels(HostWith(), cell.data(), sh.stride, sh.w, sh.h, px8.data(), 200, palette, transIdx);
      for (int y = 0; y < sh.h; ++y)
        for (int x = 0; x < sh.w; ++x) {
          const Rgb c = pixels[static_cast<size_t>(y * sh.stride + x)];
          const bool passes = c == host || (transIdx == 3 && c == pal);
          ASSERT_EQ(px8[static_cast<size_t>(y * sh.w + x)], passes ? 200 : 1)
              << sh.w << "/" << sh.stride << " at " << x << "," << y << " transIdx " << transIdx;
        }
    }
  }
}

}  // namespace
