// Auto-Crop against frame 1, checked as a viewer shows the result: every
// motion, disposal and Expand & Store setting decodes (giflib, composed frame
// by frame) to exactly the frames that were added.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/DLGAGIF1.h"
#include "plugin/DLGAGIF2.h"
#include "tests/anim/TempDir.h"
#include "tests/support/GifDecode.h"
#include "tests/support/PluginHarness.h"

namespace {

constexpr int kW = 40, kH = 30, kSprite = 6;
constexpr uint32_t kSky = 0x2060C0, kGround = 0x30A040, kRed = 0xE02020, kYellow = 0xF0E010;

// A few exact colours, so the comparison with the decoded frames is exact.
TestImage Background() {
  TestImage img(kW, kH, kSky);
  img.Fill(0, 22, kW - 1, kH - 1, kGround);
  return img;
}

// The moving thing: red with a yellow middle, so a shifted copy shows.
TestImage Sprite() {
  TestImage img(kSprite, kSprite, kRed);
  img.Fill(2, 2, 3, 3, kYellow);
  return img;
}

TestImage Pasted(TestImage frame, int px, int py) {
  const TestImage sprite = Sprite();
  for (int y = 0; y < kSprite; ++y)
    for (int x = 0; x < kSprite; ++x)
      if (px + x >= 0 && px + x < kW && py + y >= 0 && py + y < kH) frame.Set(px + x, py + y, sprite.At(x, y));
  return frame;
}

TestImage FrameWithSpriteAt(int px, int py) { return Pasted(Background(), px, py); }

struct Point {
  int x, y;
};

struct Motion {
  const char* name;
  std::vector<Point> path;  // the sprite's place in each frame, frame 1 first
};

const Motion kMotions[] = {
    {"Monotonic", {{2, 2}, {6, 4}, {10, 6}, {14, 8}, {18, 10}, {22, 12}}},
    {"Bounce", {{2, 20}, {8, 10}, {14, 2}, {20, 10}, {26, 20}, {32, 10}}},
    {"BackAndForth", {{2, 12}, {12, 12}, {22, 12}, {12, 12}, {2, 12}, {12, 12}}},
    // Back on frame 1's picture twice, once straight after the jump.
    {"JumpAwayAndBack", {{5, 5}, {30, 20}, {5, 5}, {30, 20}, {5, 5}, {5, 5}}},
};

struct Disposal {
  const char* name;
  USHORT button;
};

const Disposal kDisposals[] = {{"Unspecified", DID_DISPOSEUNSPECIFIED},
                               {"DontDispose", DID_DONTDISPOSE},
                               {"RestoreBackground", DID_RESTOREBACKGROUND},
                               {"RestorePrevious", DID_RESTOREPREVIOUS}};

struct Case {
  const Motion* motion;
  const Disposal* disposal;
  bool expand;
};

std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.motion->name) + info.param.disposal->name + (info.param.expand ? "Expand" : "Whole");
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Motion& m : kMotions)
    for (const Disposal& d : kDisposals)
      for (bool expand : {false, true}) cases.push_back({&m, &d, expand});
  return cases;
}

// With AGIF_TEST_FRAMES set to a folder, the composed frames are left there as
// PPM files, for a person to look at.
void KeepComposed(const std::string& name, const DecodedGif& gif) {
  const char* dir = std::getenv("AGIF_TEST_FRAMES");
  if (dir == nullptr || *dir == '\0') return;
  for (size_t k = 0; k < gif.composed.size(); ++k) {
    const std::string path = std::string(dir) + "/" + name + "-" + std::to_string(k + 1) + ".ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) continue;
    std::fprintf(f, "P6\n%d %d\n255\n", gif.width, gif.height);
    for (uint32_t c : gif.composed[k]) {
      // Pixels nothing paints (cleared by a disposal) show as black.
      const uint8_t rgb[3] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
      std::fwrite(c == kNoPixel ? "\0\0\0" : reinterpret_cast<const char*>(rgb), 1, 3, f);
    }
    std::fclose(f);
  }
}

class AutoCropRepaint : public InTempDir, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    still_ = LoadTestPlugin("agstill.so");
    motion_ = LoadTestPlugin("agmotion.so");
    ASSERT_EQ(still_.registered, 0);
    ASSERT_EQ(motion_.registered, 0);
  }
  void TearDown() override {
    if (motion_.handle) dlclose(motion_.handle);
    if (still_.handle) dlclose(still_.handle);
    InTempDir::TearDown();
  }
  TestPlugin still_, motion_;
};

TEST_P(AutoCropRepaint, EveryFrameShowsWhatWasAdded) {
  const Case& c = GetParam();
  const std::vector<Point>& path = c.motion->path;
  const int n = static_cast<int>(path.size());
  // Expand & Store pastes the sprite onto frame 1 (which shows it at its
  // first place); otherwise the host image is the whole frame.
  std::vector<TestImage> frames{FrameWithSpriteAt(path[0].x, path[0].y)};
  for (size_t k = 1; k < path.size(); ++k)
    frames.push_back(c.expand ? Pasted(frames[0], path[k].x, path[k].y) : FrameWithSpriteAt(path[k].x, path[k].y));

  RunResult r = RunPlugin(still_, frames[0],
                          {Type(DID_GIFFILENAME, "out.gif"), Type(DID_NUMFRAMES, std::to_string(n)),
                           Type(DID_MAXCOLORS, ""), Type(DID_PALETTENAME, ""), Type(DID_TRANSIDX, ""),
                           Type(DID_SIZEW, ""), Type(DID_SIZEH, ""), PressOk()});
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];

  for (int k = 1; k < n; ++k) {
    const TestImage image = c.expand ? Sprite() : frames[static_cast<size_t>(k)];
    const Point at = c.expand ? path[static_cast<size_t>(k)] : Point{0, 0};
    auto actions = [&](int autoCrop) {
      return std::vector<PmScriptAction>{Check(DID_EXPANDANDSTORE, c.expand ? 1 : 0),
                                         Check(DID_AUTOCROP, autoCrop),
                                         Type(DID_XPOS, std::to_string(at.x)),
                                         Type(DID_YPOS, std::to_string(at.y)),
                                         Type(DID_MOTIONMAXCOLORS, ""),
                                         Click(c.disposal->button),
                                         PressOk()};
    };
    r = RunPlugin(motion_, image, actions(1));
    // Nothing to add against frame 1 and nothing to repaint: added again
    // whole, as agif build does, so that every frame keeps its place.
    if (r.messages.size() == 1 && r.messages[0] == "Subimage is fully cropped;\nIt was not added.")
      r = RunPlugin(motion_, image, actions(0));
    ASSERT_TRUE(r.messages.empty()) << "frame " << k + 1 << ": " << r.messages[0];
  }

  const DecodedGif gif = DecodeGifFile("out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.composed.size(), frames.size());
  KeepComposed(NameOf({c, 0}), gif);
  for (size_t k = 0; k < frames.size(); ++k) {
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (gif.composed[k][static_cast<size_t>(y * kW + x)] != frames[k].At(x, y) && wrong++ == 0) {
          firstX = x;
          firstY = y;
        }
    EXPECT_EQ(wrong, 0) << "frame " << k + 1 << " shows " << wrong << " pixels that were not added, the first at "
                        << firstX << "," << firstY;
  }

  // Where what differs from frame 1 already holds every earlier cell (whole
  // frames moving away from frame 1's place), a frame is trimmed exactly as
  // before: to the sprite's first and current places.
  if (!c.expand && std::string(c.motion->name) == "Monotonic") {
    for (size_t k = 1; k < frames.size(); ++k) {
      const Point a = path[0], b = path[k];
      const DecodedFrame& f = gif.frames[k];
      EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}),
                (std::vector<int>{a.x, a.y, b.x + kSprite - a.x, b.y + kSprite - a.y}))
          << "frame " << k + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Motions, AutoCropRepaint, ::testing::ValuesIn(AllCases()), NameOf);

}  // namespace
