// Every subcommand through the real agif binary, each in a fresh directory:
// the exit status, what it says, and the files it leaves.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include "tests/fault/FaultHelpers.h"
#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"
#include "tests/support/GifDecode.h"

namespace {

// Holds the animation in progress between separate calls, in the folder where agif runs. The tests
// read its presence as "an animation is open" and its absence as "finished or never started".
const char* const kStateFile = "KVTAGIF1.DAT";
const uint8_t kSky[3] = {40, 90, 200};
const uint8_t kRed[3] = {220, 30, 30};
const uint8_t kYellow[3] = {240, 220, 20};

// GoogleTest makes a new fixture for each test, so each starts in an empty folder of its own.
// Frame writes an image there and returns its bare name, which can go straight into the arguments
// because Agif runs the binary in that same folder.
struct AgifTest : ::testing::Test {
  ScratchDir dir;

  // A 24 x 16 sky with a 4 x 4 box at (x, y).
  std::string Frame(const std::string& name, int x, int y, const uint8_t* box = kRed) {
    // The box's right and lower edges are exclusive: a box at x = 1 covers columns 1 to 4 and ends
    // before 5.
    PngLayout png{24, 16, PNG_COLOR_TYPE_RGB, 8, false, RgbWithBox(24, 16, kSky, x, y, x + 4, y + 4, box), {}, {}};
    WriteFile(dir / name, EncodePng(png));
    return name;
  }
  // Each entry of `env` has the form NAME=value and holds for this one call.
  AgifRun Agif(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return RunAgif(dir.path, args, env);
  }
};

TEST_F(AgifTest, PluginsListsBothAndLeavesTheAnimationAlone) {
  // The content is no real state file, so a call that opened and rewrote the animation would show
  // in the comparison at the end.
  WriteFile(dir / kStateFile, std::string("an animation in progress"));
  AgifRun run = Agif({"plugins"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("agstill.so"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("KV+T AGIF-1 Add Still..."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("KV+T AGIF-2 Add Motion..."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("PluginEntryPoint"), std::string::npos) << run.out;
  EXPECT_EQ(ReadWholeFile(dir / kStateFile), "an animation in progress");
}

TEST_F(AgifTest, PluginsNamesTheFileThatFails) {
  ScratchDir empty;
  AgifRun missing = Agif({"plugins"}, {"AGIF_PLUGIN_DIR=" + empty.path});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(empty / "agstill.so"), std::string::npos) << missing.err;
  // The second library is named too, so the first failure does not end the listing.
  EXPECT_NE(missing.err.find(empty / "agmotion.so"), std::string::npos) << missing.err;

  // A shared library that is no plug-in.
  std::string pm = ReadWholeFile(AgifProgram().substr(0, AgifProgram().size() - 4) + "libpm.so");
  // The library is taken from the folder of the agif binary, found by cutting the four letters of
  // its name. An empty read would make the next step fail for a different reason, so the test
  // stops here.
  ASSERT_FALSE(pm.empty());
  WriteFile(empty / "agstill.so", pm);
  AgifRun foreign = Agif({"plugins"}, {"AGIF_PLUGIN_DIR=" + empty.path});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find(empty / "agstill.so" + ": not a plug-in: it does not export InitilizePlugin"),
            std::string::npos)
      << foreign.err;

  // A command that needs the plug-in reports the same missing export as the listing does.
  AgifRun still = Agif({"still", "-o", "x.gif", Frame("a.png", 0, 0)}, {"AGIF_PLUGIN_DIR=" + empty.path});
  EXPECT_EQ(still.status, 1);
  EXPECT_NE(still.err.find("InitilizePlugin"), std::string::npos) << still.err;
}

TEST_F(AgifTest, StillStartsTheAnimationAndWritesNoGif) {
  AgifRun run = Agif({"still", "-o", "out.gif", "-n", "3", Frame("a.png", 2, 2)});
  EXPECT_EQ(run.status, 0) << run.err;
  // The exact listing shows that out.gif waits for the last frame, and that no temporary file is
  // left behind.
  EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{kStateFile, "a.png"}));
}

// The values go through the real dialog, which answers with its own message box text and exit
// status 1, unlike a bad command line, which gives 2. The size limits in the text come from the 24
// x 16 image, so a width of 25 is just one too many.
TEST_F(AgifTest, RefusedFieldsExitOneWithTheMessage) {
  const struct {
    std::vector<std::string> fields;
    const char* message;
  } cases[] = {
      {{"-o", "/no/such/dir/x.gif"}, "GIF File name invalid."},
      {{"-o", "x.gif", "--delay=abc"}, "Delay value is invalid;\nEnter 0..655350 milliseconds.\n(saved in 10 ms increments)"},
      {{"-o", "x.gif", "--delay="}, "Delay value is invalid;"},
      {{"-o", "x.gif", "--loops=0"}, "Number of Cycles value is invalid;"},
      {{"-o", "x.gif", "--palette", "nosuch"}, "Palette not found;\nEnter a valid palette name."},
      {{"-o", "x.gif", "--size-w", "25"}, "Size values invalid;\nShould be 1..24 and 1..16\nor be left blank."},
      {{"-o", "x.gif", "--transparent-index", "5"}, "Transparent index specified\nwithout a palette name."},
      {{"-o", "x.gif", "--max-colors", "3"}, "Max Colors invalid;\nEnter 4..256 or leave blank."},
  };
  std::string image = Frame("a.png", 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"still"};
    args.insert(args.end(), c.fields.begin(), c.fields.end());
    args.push_back(image);
    AgifRun run = Agif(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find(c.message), 0u) << run.err;  // the message first
    // A refused Add Still must not leave an animation open, or a later motion would add to
    // something the user never started.
    EXPECT_FALSE(FileExists(dir / kStateFile));
  }
}

TEST_F(AgifTest, MotionRefusals) {
  std::string image = Frame("a.png", 0, 0);
  AgifRun none = Agif({"motion", image});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("You have not defined the GIF image;\nUse \"KV+T AGIF-1 Add Still...\" first."),
            std::string::npos)
      << none.err;

  // With two frames planned, the next motion is also the last. The refused calls below must
  // therefore neither finish the animation nor write x.gif.
  ASSERT_EQ(Agif({"still", "-o", "x.gif", "-n", "2", image}).status, 0);
  AgifRun badX = Agif({"motion", "--x", "left", Frame("b.png", 5, 5)});
  EXPECT_EQ(badX.status, 1);
  EXPECT_NE(badX.err.find("Subimage position value(s) are invalid;"), std::string::npos) << badX.err;

  // The same image was stored as frame 1, so Auto-Crop trims away all of it and nothing is left to
  // add.
  AgifRun same = Agif({"motion", image});  // nothing differs from frame 1
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("Subimage is fully cropped;\nIt was not added."), std::string::npos) << same.err;
  EXPECT_TRUE(FileExists(dir / kStateFile));
  EXPECT_FALSE(FileExists(dir / "x.gif"));
}

// Makes one animation in two ways, in a single build and in three separate calls, and asks for the
// same bytes. --plain keeps the build to the GIF the plug-ins write themselves. The decoded file
// is then checked once, which holds for both.
TEST_F(AgifTest, SeparateCallsMakeTheSameGifAsOneBuild) {
  std::vector<std::string> frames = {Frame("1.png", 1, 1), Frame("2.png", 9, 5, kYellow), Frame("3.png", 18, 10)};
  // These fields exist in both dialogs, so each separate call repeats them. --loops and
  // --gif-comment are given to still alone, because they describe the whole GIF.
  const std::vector<std::string> fields = {"--delay", "150", "--max-colors", "64"};
  std::vector<std::string> build = {"build", "--plain", "-o", "built.gif", "--loops", "2", "--gif-comment", "hello"};
  build.insert(build.end(), fields.begin(), fields.end());
  build.insert(build.end(), frames.begin(), frames.end());
  AgifRun built = Agif(build);
  ASSERT_EQ(built.status, 0) << built.err;
  // A build keeps its state in a private folder, so none appears next to the user's images, even
  // for a moment that could disturb an animation open there.
  EXPECT_FALSE(FileExists(dir / kStateFile));

  // A build counts its images itself; the separate calls need -n 3 to know which motion is the
  // last one.
  std::vector<std::string> still = {"still", "-o", "parts.gif", "-n", "3", "--loops", "2", "--gif-comment", "hello"};
  still.insert(still.end(), fields.begin(), fields.end());
  still.push_back(frames[0]);
  ASSERT_EQ(Agif(still).status, 0);
  for (int k = 1; k <= 2; ++k) {
    std::vector<std::string> motion = {"motion"};
    motion.insert(motion.end(), fields.begin(), fields.end());
    motion.push_back(frames[size_t(k)]);
    AgifRun run = Agif(motion);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The last motion wrote the GIF and took the state file away.
  EXPECT_FALSE(FileExists(dir / kStateFile));
  std::string a = ReadWholeFile(dir / "built.gif"), b = ReadWholeFile(dir / "parts.gif");
  ASSERT_FALSE(a.empty());
  // Compared as a condition so that a failure prints this text and not two binary files.
  EXPECT_TRUE(a == b) << "build and still + motion + motion differ";

  DecodedGif gif = DecodeGifFile(dir / "built.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 24);
  EXPECT_EQ(gif.height, 16);
  EXPECT_EQ(gif.loopCount, 2);
  ASSERT_EQ(gif.frames.size(), 3u);
  // 150 ms are 15 hundredths of a second, the unit a GIF stores.
  for (const DecodedFrame& f : gif.frames) EXPECT_EQ(f.delay, 15);
  // Auto-Crop trimmed frame 3 to what differs from frame 1: from the first box to the third.
  EXPECT_EQ(gif.frames[2].left, 1);
  EXPECT_EQ(gif.frames[2].top, 1);
  // The first box starts at column 1 and row 1, the third ends before column 22 and row 14. That
  // leaves 22 - 1 = 21 columns and 14 - 1 = 13 rows.
  EXPECT_EQ(gif.frames[2].width, 21);
  EXPECT_EQ(gif.frames[2].height, 13);
}

// A frame equal to the one before would be refused as fully cropped and leave the build one frame
// short. The build adds it again whole, tells the user in a note, and returns to Auto-Crop for the
// next frame.
TEST_F(AgifTest, BuildAddsAFullyCroppedFrameAgainWithoutAutoCrop) {
  std::string first = Frame("1.png", 3, 3);
  // Frames that restore the previous picture, so the full frame 2 leaves
  // nothing for frame 3 to repaint and frame 3 can be trimmed again.
  AgifRun run = Agif({"build", "-o", "out.gif", "--dispose", "previous", first, first, Frame("3.png", 10, 8)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("note: frame 2 (1.png) shows nothing new against frame 1; added again with Auto-Crop off"),
            std::string::npos)
      << run.err;
  // The refusal was dealt with, so the plug-in's own message must not reach the user.
  EXPECT_EQ(run.err.find("Subimage is fully cropped"), std::string::npos) << run.err;
  DecodedGif gif = DecodeGifFile(dir / "out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[1].width, 24);  // the whole frame
  EXPECT_EQ(gif.frames[1].height, 16);
  // The picture differs between columns 3 and 13, where the two boxes lie, so the cell can be much
  // narrower than 24; the test asks just that it was trimmed at all.
  EXPECT_LT(gif.frames[2].width, 24);  // the next frame is auto-cropped again
  EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"1.png", "3.png", "out.gif"}));

  // Kept on the screen, the full frame 2 may show anything, as far as the
  // viewer knows: frame 3 paints the whole screen again.
  AgifRun kept = Agif({"build", "--plain", "-o", "kept.gif", first, first, "3.png"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  DecodedGif keptGif = DecodeGifFile(dir / "kept.gif");
  ASSERT_TRUE(keptGif.ok) << keptGif.error;
  ASSERT_EQ(keptGif.frames.size(), 3u);
  // Frame 3 differs from frame 1 in two small boxes, yet it has to be stored whole here.
  EXPECT_EQ(keptGif.frames[2].width, 24);
  EXPECT_EQ(keptGif.frames[2].height, 16);
}

TEST_F(AgifTest, BuildNeedsTwoToNinetyNineReadableImages) {
  std::string a = Frame("a.png", 0, 0);
  AgifRun one = Agif({"build", "-o", "x.gif", a});
  EXPECT_EQ(one.status, 2);
  EXPECT_NE(one.err.find("build takes 2 or more images"), std::string::npos) << one.err;
  // The plug-ins' own GIF has at most 99 frames.
  AgifRun hundred = Agif([&] {
    // One image repeated 100 times will do, since the count is what gets refused.
    std::vector<std::string> args = {"build", "--plain", "-o", "x.gif"};
    args.insert(args.end(), 100, a);
    return args;
  }());
  EXPECT_EQ(hundred.status, 2);
  EXPECT_NE(hundred.err.find("100 given"), std::string::npos) << hundred.err;

  WriteFile(dir / "notes.txt", std::string("not an image\n"));
  // The bad file comes last, after two good ones, so the test shows that the images are read
  // before the first frame is added.
  AgifRun bad = Agif({"build", "-o", "x.gif", a, Frame("b.png", 5, 5), "notes.txt"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("notes.txt: not an image format agif reads"), std::string::npos) << bad.err;
  EXPECT_FALSE(FileExists(dir / kStateFile));  // refused before the animation started
  EXPECT_FALSE(FileExists(dir / "x.gif"));
}

// Status 2 marks input that agif cannot use, as opposed to 1 for a refusal by a plug-in. Each
// message names the file as it was given on the command line.
TEST_F(AgifTest, UnreadableImagesExitTwoNamingTheFile) {
  std::vector<uint8_t> png = EncodePng({8, 8, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(192, 50), {}, {}});
  // The closing chunk of a PNG takes 12 bytes, so cutting 30 also removes the end of the image
  // data before it.
  WriteFile(dir / "cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size()) - 30));
  WriteFile(dir / "readme.txt", std::string("hello"));
  // A header with no pixels after it: the size must be refused from the header alone. 60000 x
  // 60000 is 3600000000, more than a signed 32-bit int holds, so the product needs a wider type.
  WriteFile(dir / "huge.ppm", std::string("P6\n60000 60000\n255\n"));
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"missing.png", "agif: missing.png: cannot open: No such file or directory"},
      {"cut.png", "agif: cut.png: unreadable PNG file"},
      {"readme.txt", "agif: readme.txt: not an image format agif reads (it reads PNG, JPEG, binary PPM (P6) and PGM (P5))"},
      {"huge.ppm", "agif: huge.ppm: the image has 3600000000 pixels, more than AGIF_MAX_PIXELS (134217728)"},
  };
  for (const auto& c : cases) {
    // No animation is in progress, yet motion also exits with 2 and names the file: the image is
    // read before the plug-in can say that there is nothing to add to.
    for (const char* command : {"still", "motion"}) {
      AgifRun run = Agif({command, c.file});
      EXPECT_EQ(run.status, 2) << command << " " << c.file;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
  }
  // 4 x 4 pixels of 3 bytes make the 48 bytes here, and 16 pixels pass the limit of 10 set for
  // this call.
  WriteFile(dir / "small.ppm", EncodePpm(4, 4, std::vector<uint8_t>(48, 9)));
  AgifRun limited = Agif({"still", "-o", "x.gif", "small.ppm"}, {"AGIF_MAX_PIXELS=10"});
  EXPECT_EQ(limited.status, 2);
  EXPECT_NE(limited.err.find("small.ppm: the image has 16 pixels, more than AGIF_MAX_PIXELS (10)"), std::string::npos)
      << limited.err;
}

// Alpha has to come out as the GIF's single transparent index. Fully clear pixels are checked in
// frame 1, partly clear ones in frame 2.
TEST_F(AgifTest, TransparentAreasOfAnRgbaImageAreTransparentInTheGif) {
  // Frame 1: opaque sky with a clear 6 x 4 window at (2, 3); frame 2 moves a box.
  PngLayout png{16, 12, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      bool clear = x >= 2 && x < 8 && y >= 3 && y < 7;
      // The clear pixels have the same sky colour as their neighbours, so alpha alone tells them
      // apart.
      png.samples.insert(png.samples.end(), {kSky[0], kSky[1], kSky[2], uint8_t(clear ? 0 : 255)});
    }
  WriteFile(dir / "1.png", EncodePng(png));
  // Frame 2: the same, with a box at (10, 8) whose left half is only faintly there.
  for (int y = 8; y < 11; ++y)
    for (int x = 10; x < 14; ++x) {
      uint8_t* p = &png.samples[(size_t(y) * 16 + size_t(x)) * 4];
      // Alpha 100 must count as clear and 255 as solid; where between them the change comes is not
      // tested.
      p[0] = kRed[0], p[1] = kRed[1], p[2] = kRed[2], p[3] = x < 12 ? 100 : 255;
    }
  WriteFile(dir / "2.png", EncodePng(png));
  AgifRun run = Agif({"build", "-o", "out.gif", "1.png", "2.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  DecodedGif gif = DecodeGifFile(dir / "out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 2u);
  const DecodedFrame& f1 = gif.frames[0];
  // The decoder gives -1 for a frame without a transparent index, which would make the comparisons
  // below meaningless.
  ASSERT_GE(f1.transparent, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      bool clear = x >= 2 && x < 8 && y >= 3 && y < 7;
      // Checked in both directions: the window is transparent and no pixel outside it is. Frame 1
      // covers the whole screen, so the index needs no offset.
      EXPECT_EQ(f1.pixels[size_t(y) * 16 + size_t(x)] == f1.transparent, clear) << x << "," << y;
    }
  // In frame 2 the faint half of the box is transparent, the solid half red.
  const DecodedFrame& f2 = gif.frames[1];
  ASSERT_GE(f2.transparent, 0);
  // Frame 2 may be a trimmed cell, so screen positions are moved by its left and top before its
  // pixels are looked up.
  auto at = [&](int x, int y) { return int(f2.pixels[size_t(y - f2.top) * size_t(f2.width) + size_t(x - f2.left)]); };
  EXPECT_EQ(at(10, 9), f2.transparent);
  int solid = at(13, 9);
  ASSERT_NE(solid, f2.transparent);
  // The red part is enough to tell the box from the sky, 220 against 40.
  EXPECT_EQ(f2.colors[size_t(solid) * 3], kRed[0]);
}

TEST_F(AgifTest, OnlyANamedColourMakesOpaquePixelsTransparent) {
  // The same colour as the placement's default transparent colour, 255,0,255. An opaque image that
  // happens to use it must not get holes from that default.
  const uint8_t magenta[3] = {255, 0, 255};
  WriteFile(dir / "1.ppm", EncodePpm(8, 8, RgbWithBox(8, 8, kSky, 0, 0, 2, 2, magenta)));
  WriteFile(dir / "2.ppm", EncodePpm(8, 8, RgbWithBox(8, 8, kSky, 4, 4, 6, 6, kRed)));
  ASSERT_EQ(Agif({"build", "-o", "default.gif", "1.ppm", "2.ppm"}).status, 0);
  ASSERT_EQ(Agif({"build", "-o", "named.gif", "--transparent-color", "255,0,255", "1.ppm", "2.ppm"}).status, 0);
  ASSERT_EQ(Agif({"build", "-o", "other.gif", "--transparent-color", "1,2,3", "1.ppm", "2.ppm"}).status, 0);
  DecodedGif byDefault = DecodeGifFile(dir / "default.gif"), named = DecodeGifFile(dir / "named.gif"),
             other = DecodeGifFile(dir / "other.gif");
  ASSERT_TRUE(byDefault.ok && named.ok && other.ok);
  // An image without alpha keeps its magenta pixels as a colour...
  const DecodedFrame& f = byDefault.frames[0];
  ASSERT_NE(f.pixels[0], f.transparent);
  // The pixel is an index into the frame's colour table, with three bytes to an entry.
  EXPECT_EQ(std::vector<uint8_t>(f.colors.begin() + 3 * f.pixels[0], f.colors.begin() + 3 * f.pixels[0] + 3),
            std::vector<uint8_t>(magenta, magenta + 3));
  // ...unless the user names the colour.
  EXPECT_EQ(named.frames[0].pixels[0], named.frames[0].transparent);
  // No pixel of the image has the colour 1,2,3, so frame 1 gets no transparent index at all.
  EXPECT_EQ(other.frames[0].transparent, -1);
}

// A cell can be placed in two ways: by --offset, which tells the plug-in where the image lies in a
// larger picture and counts from the bottom, or by --x and --y, typed into the dialog and counted
// from the top left.
TEST_F(AgifTest, OffsetsPlaceASmallerImage) {
  ASSERT_EQ(Agif({"still", "-o", "out.gif", "-n", "3", Frame("1.png", 0, 0)}).status, 0);
  // The box from 0,0 to 0,0 is empty, so the whole 4 x 4 image is red.
  PngLayout small{4, 4, PNG_COLOR_TYPE_RGB, 8, false, RgbWithBox(4, 4, kRed, 0, 0, 0, 0, kRed), {}, {}};
  WriteFile(dir / "small.png", EncodePng(small));
  // y from the top is the picture's height less the offset from its bottom, the image's height and 1.
  ASSERT_EQ(Agif({"motion", "--offset", "3,2", "--base-height", "16", "small.png"}).status, 0);
  // This is the third of three frames, so the call also writes the GIF decoded below.
  ASSERT_EQ(Agif({"motion", "--x", "7", "--y=-1", "small.png"}).status, 0);
  DecodedGif gif = DecodeGifFile(dir / "out.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[1].left, 3);
  // 16 for the picture's height, less 2 for the offset, 4 for the image and 1, gives 9.
  EXPECT_EQ(gif.frames[1].top, 9);
  EXPECT_EQ(gif.frames[1].width, 4);
  EXPECT_EQ(gif.frames[2].left, 7);
  // At y = -1 the first row lies above the screen; it is dropped and the cell starts at row 0.
  EXPECT_EQ(gif.frames[2].top, 0);  // cut to the screen
}

// Positions at the ends of 32 bits: every sum with them is made in 64 bits
// (the sanitizer build stops at a signed overflow), and a cell with nothing on
// the screen is refused as fully cropped, the animation left as it was.
TEST_F(AgifTest, PositionsAtTheEndsOf32BitsShowNothingAndAreRefused) {
  ASSERT_EQ(Agif({"still", "-o", "out.gif", "-n", "3", Frame("1.png", 0, 0)}).status, 0);
  const std::string before = ReadWholeFile(dir / kStateFile);
  // The box differs from frame 1, so this image would be added at a normal position. A refusal
  // below is therefore due to the position and not to equal pictures.
  const std::string moved = Frame("2.png", 6, 6);
  // The row with --base-height reaches furthest: 2147483647 + 2147483647 - 16 - 1 is 4294967277,
  // well past a signed 32-bit int. --expand must not enlarge the screen to such a place, and
  // --no-auto-crop must not store a cell with nothing on the screen.
  const std::vector<std::vector<std::string>> calls = {
      {"--offset", "2147483647,0"},
      {"--offset", "2147483647,0", "--expand"},
      {"--offset", "-2147483647,0"},
      {"--offset", "-2147483647,0", "--expand"},
      {"--offset", "0,-2147483647"},  // y from the top: 2147483646
      {"--offset", "2147483647,-2147483647", "--base-height", "2147483647"},
      {"--offset", "2147483647,0", "--no-auto-crop"},
  };
  for (const std::vector<std::string>& options : calls) {
    std::vector<std::string> args = {"motion"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(moved);
    SCOPED_TRACE(::testing::PrintToString(args));
    AgifRun run = Agif(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Subimage is fully cropped;\nIt was not added."), std::string::npos) << run.err;
    // Compared after each call, so every row starts from the same single stored frame.
    EXPECT_EQ(ReadWholeFile(dir / kStateFile), before);
  }
}

// The note is advice and changes nothing: the GIF keeps the short delay the user asked for. --fps
// 100 leads to the same 10 ms, as 1000 / 100.
TEST_F(AgifTest, ShortDelayGetsANoteButIsStored) {
  // The plug-ins' dialog, and the maker (--delay or --fps), say the same of a frame browsers stretch.
  const struct {
    std::vector<std::string> options;
    const char* note;
  } cases[] = {
      {{"--plain", "--delay", "10"}, "note: a delay of 10 ms"},
      {{"--delay", "10"}, "note: a frame shows for 10 ms, but browsers show a frame shorter than 20 ms for 100 ms"},
      {{"--fps", "100"}, "note: a frame shows for 10 ms, but browsers show a frame shorter than 20 ms for 100 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0]);
    std::vector<std::string> args = {"build", "-o", "fast.gif"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {Frame("1.png", 0, 0), Frame("2.png", 8, 8)});
    AgifRun run = Agif(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    DecodedGif gif = DecodeGifFile(dir / "fast.gif");
    ASSERT_TRUE(gif.ok);
    // 10 ms is one hundredth of a second, stored as asked and not raised to 20 ms.
    EXPECT_EQ(gif.frames[1].delay, 1);
  }
}

// The writer's trace line is for whoever debugs: shown only with -v, and then
// after the message box text.
TEST_F(AgifTest, WriterDiagnosticsOnlyWithVerboseAndAfterTheMessages) {
  // Two frames are planned, so the first motion is already the one that has to write the GIF.
  ASSERT_EQ(Agif({"still", "-o", "out.gif", "-n", "2", Frame("1.png", 0, 0)}).status, 0);
  // The GIF's name is taken by a folder now, so the last Add Motion cannot write it.
  ASSERT_EQ(mkdir((dir / "out.gif").c_str(), 0755), 0);
  AgifRun quiet = Agif({"motion", Frame("2.png", 8, 8)});
  EXPECT_EQ(quiet.status, 1) << quiet.err;
  ASSERT_FALSE(quiet.err.empty());
  EXPECT_EQ(quiet.err.find("WriteGIF"), std::string::npos) << quiet.err;
  // The stored frames have to survive the failed write, because the verbose call below repeats the
  // same motion on them.
  ASSERT_TRUE(FileExists(dir / kStateFile)) << "the stored frames are kept for another try";

  AgifRun verbose = Agif({"motion", "-v", Frame("2.png", 8, 8)});
  EXPECT_EQ(verbose.status, 1) << verbose.err;
  // The target could not be opened: the writer's line for a null stream.
  const size_t trace = verbose.err.find("WriteGIF: file not open for writing\n");
  ASSERT_NE(trace, std::string::npos) << verbose.err;
  // Everything before the trace must be exactly the message, so no other line can slip in between.
  EXPECT_EQ(verbose.err.substr(0, trace), "Could not open file for writing\n");
  EXPECT_TRUE(FileExists(dir / kStateFile));
}

// -q and -v are independent: -q does not hold back the trace that -v asks for, and without -v no
// trace appears even when the build succeeds.
TEST_F(AgifTest, ABuildPrintsNoWriterTraceUnlessAsked) {
  AgifRun plain = Agif({"build", "-q", "-o", "a.gif", Frame("1.png", 0, 0), Frame("2.png", 8, 8)});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find("WrGIF"), std::string::npos) << plain.err;
  AgifRun verbose = Agif({"build", "-q", "-v", "-o", "b.gif", Frame("1.png", 0, 0), Frame("2.png", 8, 8)});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("WrGIF: pic=0, w,h="), std::string::npos) << verbose.err;
}

// A GIF that cannot be made where -o names it: the plug-ins find it when the
// animation starts, or, when the folder turns read-only later, only as the
// GIF is opened. Either way the folder is named, and why.
TEST_F(AgifTest, AReadOnlyFolderForTheGifIsNamed) {
  const std::string folder = dir / "ro";
  // Root may write to a folder whatever its permission bits say, so as root the test uses a small
  // mounted disk that can be made read-only. Other users get an ordinary folder and chmod.
  const bool root = geteuid() == 0;
  // Even root may lack the right to mount, in a container for instance; the test is then skipped,
  // not failed.
  if (root && !MountSmallDisk(folder, 256)) GTEST_SKIP() << "cannot mount a tmpfs here";
  if (!root) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  auto readOnly = [&](bool on) {
    return root ? RemountSmallDisk(folder, on, 256) : chmod(folder.c_str(), on ? 0555 : 0700) == 0;
  };
  const std::string a = Frame("a.png", 2, 2), b = Frame("b.png", 9, 6);
  ASSERT_TRUE(readOnly(true));
  // The order makes both cases. The build meets a read-only folder at its start. The still call
  // finds it writable and opens the animation, whose state lies outside it; the folder then turns
  // read-only, so motion fails when it opens the GIF.
  AgifRun built = Agif({"build", "-o", "ro/x.gif", a, b});
  ASSERT_TRUE(readOnly(false));
  AgifRun still = Agif({"still", "-q", "-o", "ro/x.gif", "-n", "2", a});
  ASSERT_TRUE(readOnly(true));
  AgifRun motion = Agif({"motion", b});
  ASSERT_TRUE(readOnly(false));
  // The disk is taken away before the results are checked, so a wrong result cannot leave it
  // mounted in the scratch folder.
  if (root) UnmountSmallDisk(folder);
  EXPECT_EQ(built.status, 1) << built.err;
  EXPECT_NE(built.err.find("agif: note: -o ro/x.gif: no file can be made in ro ("), std::string::npos) << built.err;
  EXPECT_EQ(still.status, 0) << still.err;
  EXPECT_EQ(motion.status, 1) << motion.err;
  EXPECT_NE(motion.err.find("Could not open file for writing"), std::string::npos) << motion.err;
  // The plug-in's message does not say where the GIF was to go, so the host's note gives the
  // folder and the system's reason in brackets.
  EXPECT_NE(motion.err.find("agif: note: -o ro/x.gif: no file can be made in ro ("), std::string::npos) << motion.err;
}

TEST_F(AgifTest, DemoWritesTheSampleAnimation) {
  AgifRun run = Agif({"demo", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  // -q silences the remarks, not the result: the full path of the GIF is still printed, on
  // standard output where a script can read it.
  EXPECT_EQ(run.out, dir / "demo.gif" + "\n");
  DecodedGif gif = DecodeGifFile(dir / "demo.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 160);
  EXPECT_EQ(gif.height, 120);
  ASSERT_EQ(gif.frames.size(), 8u);
  EXPECT_EQ(gif.loopCount, 0);  // for ever
  // The frames after the first are the cells of what changed, with holes;
  // finished, they take their colours from one table where that is cheaper.
  bool cropped = false, transparent = false;
  for (size_t i = 1; i < gif.frames.size(); ++i) {
    // Gathered over all later frames: it is enough that some frame is trimmed and some frame has
    // holes.
    cropped |= gif.frames[i].width < 160 || gif.frames[i].height < 120;
    transparent |= gif.frames[i].transparent >= 0;
  }
  EXPECT_TRUE(cropped && transparent);
  // Frame 1 covers the whole screen, so nothing shows through the later holes but it.
  EXPECT_EQ(std::count(gif.composed[0].begin(), gif.composed[0].end(), kNoPixel), 0);

  AgifRun named = Agif({"demo", "-o", "other.gif"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err.find("note"), std::string::npos) << named.err;
  EXPECT_EQ(named.out, dir / "other.gif" + "\n");
  // The sample is the same on each run, and the file's name leaves no trace in its bytes.
  EXPECT_EQ(ReadWholeFile(dir / "other.gif"), ReadWholeFile(dir / "demo.gif"));

  // `-o -`: the GIF alone on standard output, no path after it.
  AgifRun piped = Agif({"demo", "-q", "-o", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(piped.out == ReadWholeFile(dir / "demo.gif")) << piped.out.size() << " bytes";
  // A lone dash means standard output and must not be taken for a file name.
  EXPECT_FALSE(FileExists(dir / "-"));
}

TEST_F(AgifTest, HelpVersionAndInteractive) {
  AgifRun help = Agif({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("agif build -o"), std::string::npos);
  EXPECT_NE(help.out.find("players show the animation"), std::string::npos);
  AgifRun buildHelp = Agif({"build", "--help"});
  EXPECT_EQ(buildHelp.status, 0);
  EXPECT_NE(buildHelp.out.find("--no-auto-crop"), std::string::npos);
  AgifRun version = Agif({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with a start of 0 looks at the beginning alone, so this asks that the text starts with
  // `agif `, whatever version follows.
  EXPECT_EQ(version.out.rfind("agif ", 0), 0u) << version.out;
  // Parsing accepts -i, as CommandLineTest shows for a build; here the run itself ends with status
  // 2 and must name the option.
  AgifRun interactive = Agif({"still", "-i", Frame("a.png", 0, 0)});
  EXPECT_EQ(interactive.status, 2);
  EXPECT_NE(interactive.err.find("-i"), std::string::npos);
  AgifRun bad = Agif({"still", "--frobnicate", "a.png"});
  EXPECT_EQ(bad.status, 2);
}

// After the plug-in's message, a host note on what it means for this command
// line; the plug-in's own text stays as it is.
TEST_F(AgifTest, HostNotesTellWhyAMessageCame) {
  const std::string a = Frame("a.png", 0, 0);
  ASSERT_EQ(mkdir((dir / "gifs").c_str(), 0755), 0);
  const struct {
    const char* name;
    // Needed for the fully cropped row: a second a.png can equal frame 1 only when frame 1 has
    // been stored.
    bool inProgress;  // an animation of a.png in progress first
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* message;
    std::string note;
  } cases[] = {
      {"folder missing", false, {"still", "-o", "no/such/x.gif", a}, {}, "GIF File name invalid.",
       "agif: note: -o no/such/x.gif: the folder no/such does not exist\n"},
      {"a folder", false, {"still", "-o", "gifs", a}, {}, "GIF File name invalid.",
       "agif: note: -o gifs is a folder; name a file in it\n"},
      {"palette", false, {"still", "-o", "x.gif", "--palette", "sky", a}, {}, "Palette not found;",
       "agif: note: --palette sky: looked for " + dir / "PALETTE/sky.PAL"},
      {"no animation", false, {"motion", a}, {}, "You have not defined the GIF image;", "start one with `agif still"},
      {"fully cropped", true, {"motion", a}, {}, "Subimage is fully cropped;",
       "it equals frame 1, or it lies off the screen; --no-auto-crop stores it anyway\n"},
      {"disk full", false, {"build", "-o", "/dev/full", a, Frame("f.png", 5, 5)}, {}, "File i/o error",
       "agif: note: the GIF could not be written to /dev/full (is the disk full"},
      {"TMPDIR missing", false, {"build", "-o", "x.gif", a, Frame("b.png", 5, 5)}, {"TMPDIR=" + dir / "none"}, "",
       "cannot make a private folder for the animation in " + dir / "none" + " (No such file or directory)"},
  };
  // The disk full row relies on /dev/full, a Linux device that opens normally but fails on writing
  // with "no space left", so no real disk has to be filled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An animation left by an earlier row would change what the next one reports, so it is
    // removed; when there is none, the failed removal does no harm.
    std::remove((dir / kStateFile).c_str());
    if (c.inProgress) {
      ASSERT_EQ(Agif({"still", "-q", "-o", "x.gif", "-n", "2", a}).status, 0);
    }
    AgifRun run = Agif(c.args, c.env);
    EXPECT_NE(run.status, 0);
    const size_t message = run.err.find(c.message), note = run.err.find(c.note);
    ASSERT_NE(note, std::string::npos) << run.err;
    // This also catches a missing message: find then returns npos, the largest size_t, which is
    // not less than the note's position.
    EXPECT_LT(message, note) << "the note comes after the message\n" << run.err;
  }
}

// still and motion say what they stored; Add Still replacing an animation in
// progress is told, with what the animation had.
TEST_F(AgifTest, StillAndMotionSayWhatTheyDid) {
  // The steps depend on each other and must run in this order. The third replaces an animation
  // that holds two of its three frames, and the fourth finishes the new one. The images are all
  // written while the table is built, so later rows can name b.png and a.png again.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } steps[] = {
      {{"still", "-o", "a.gif", "-n", "3", Frame("a.png", 0, 0)}, "agif: frame 1 of 3 stored\n"},
      {{"motion", Frame("b.png", 5, 5)}, "agif: frame 2 of 3 stored\n"},
      {{"still", "-o", "b.gif", "-n", "2", Frame("c.png", 9, 9)},
       "agif: note: the animation in progress (a.gif, 2 of 3 frames stored) was replaced by this one\n"
       "agif: frame 1 of 2 stored\n"},
      {{"motion", "b.png"}, "agif: frame 2 of 2 stored; the GIF b.gif was written\n"},
      {{"still", "-q", "-o", "c.gif", "-n", "2", "a.png"}, ""},
      {{"motion", "-q", "b.png"}, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.args));
    AgifRun run = Agif(step.args);
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of the error output is compared, so one extra line fails the step.
    EXPECT_EQ(run.err, step.says);
  }
  EXPECT_TRUE(FileExists(dir / "b.gif"));
  EXPECT_TRUE(FileExists(dir / "c.gif"));
  // The first animation was replaced before its third frame, so its GIF was never due.
  EXPECT_FALSE(FileExists(dir / "a.gif"));
}

}  // namespace
