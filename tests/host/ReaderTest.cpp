// The image readers: every format and layout ends up as blue, green, red,
// bottom row first; hostile and broken files are refused with a clear error.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/readers/ImageFile.h"
#include "tests/host/TestImages.h"

namespace {

// Puts small images through ReadImageFile and checks either the decoded pixels or the wording of
// the error. Test bytes come from an encoder helper, from hand-written headers, or from a good
// file that is then cut or patched. They are written into a temporary folder that SetUp makes for
// each test and TearDown deletes. Read is the way in for files that must decode and Refusal for
// those that must not; both report the unexpected outcome themselves, so the tests go straight to
// comparing pixels or searching the error. The setting test at the end needs no folder and works
// on the process environment instead.
struct ReaderTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/agif-reader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // Reads a file of the given bytes; fails the test when it does not read.
  HostPicture Read(const std::vector<uint8_t>& bytes, ImageReadOptions options = {}) {
    // The name has no extension and is the same for PNG, JPEG and PNM bytes, so the format can
    // only be told from the contents.
    WriteFile(Path("image"), bytes);
    HostPicture picture;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value. A failed read is therefore
    // recorded and the picture still returned, possibly without pixels, so a caller that indexes
    // it should check the size first.
    EXPECT_TRUE(ReadImageFile(Path("image"), options, picture, error)) << error;
    return picture;
  }
  std::string Refusal(const std::string& bytes, ImageReadOptions options = {}) {
    WriteFile(Path("bad"), bytes);
    HostPicture picture;
    std::string error;
    EXPECT_FALSE(ReadImageFile(Path("bad"), options, picture, error));
    // A refusal must also leave no half-decoded pixels behind, whichever stage the reader had
    // reached.
    EXPECT_TRUE(picture.pixels.empty());
    return error;
  }
};

// Pixel (x, y), y counted from the top, as blue, green, red.
std::vector<int> Bgr(const HostPicture& p, int x, int y) {
  // Rows lie bottom first with no padding between them, so y is turned round before it is scaled.
  // In a 2 x 2 picture the top-left pixel is (2 - 1 - 0) * 2 + 0 = 2, which is byte 6. Nothing is
  // bounds-checked here.
  size_t at = (size_t(p.height - 1 - y) * size_t(p.width) + size_t(x)) * 3;
  return {p.pixels[at], p.pixels[at + 1], p.pixels[at + 2]};
}

// Copies by iterators, so zero bytes survive; the tests want a string for its substr, find and
// concatenation.
std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opposite corners are compared, so in a picture of several rows a missing flip shows up as well
// as swapped channels.
struct PngCase {
  const char* name;
  PngLayout png;
  // Expected blue, green, red of the top-left pixel and of the bottom-right one.
  std::vector<int> topLeft, bottomRight;
};

TEST_F(ReaderTest, PngLayoutsBecomeBgrBottomRowFirst) {
  // Samples are given in the PNG's own order and expectations in blue, green, red: 10, 20, 30 is
  // expected as 30, 20, 10. The 16-bit value 0x7f7f is 127 * 257, so it gives 127 whether it is
  // scaled or cut to its high byte. In the tRNS case palette entry 0 has alpha 0 and becomes the
  // default transparent colour, magenta, while entry 1 has alpha 255 and keeps 40, 50, 60.
  const PngCase cases[] = {
      {"rgb8", {2, 2, PNG_COLOR_TYPE_RGB, 8, false, {10, 20, 30, 0, 0, 0, 0, 0, 0, 200, 150, 100}, {}, {}},
       {30, 20, 10}, {100, 150, 200}},
      {"rgb16 reduced to 8 bits",
       {1, 2, PNG_COLOR_TYPE_RGB, 16, false, {0xff, 0xff, 0x00, 0x00, 0x7f, 0x7f, 0x00, 0x00, 0x80, 0x80, 0xff, 0xff}, {}, {}},
       {127, 0, 255}, {255, 128, 0}},
      {"grey8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 77}, {}, {}}, {0, 0, 0}, {77, 77, 77}},
      {"grey1 expanded", {2, 1, PNG_COLOR_TYPE_GRAY, 1, false, {1, 0}, {}, {}}, {255, 255, 255}, {0, 0, 0}},
      {"grey16", {1, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0xff, 0xff}, {}, {}}, {255, 255, 255}, {255, 255, 255}},
      {"palette4", {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {1, 0}, {9, 8, 7, 40, 50, 60}, {}}, {60, 50, 40}, {7, 8, 9}},
      {"palette with tRNS",
       {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {9, 8, 7, 40, 50, 60}, {0, 255}}, {255, 0, 255}, {60, 50, 40}},
      {"rgba: alpha 127 is transparent, 128 keeps its colour",
       {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 127, 4, 5, 6, 128}, {}, {}}, {255, 0, 255}, {6, 5, 4}},
      {"grey+alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {90, 0, 90, 255}, {}, {}}, {255, 0, 255}, {90, 90, 90}},
      {"rgba16", {1, 2, PNG_COLOR_TYPE_RGBA, 16, false, {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff}, {}, {}},
       {255, 0, 255}, {0, 0, 255}},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostPicture p = Read(EncodePng(c.png));
    ASSERT_EQ(p.width, c.png.width);
    ASSERT_EQ(p.height, c.png.height);
    // This has to stop the test on a mismatch, because Bgr would otherwise read outside the
    // buffer.
    ASSERT_EQ(p.pixels.size(), size_t(p.width) * size_t(p.height) * 3);
    EXPECT_EQ(p.pixels.capacity(), p.pixels.size());  // alpha is not held as a fourth byte
    EXPECT_EQ(Bgr(p, 0, 0), c.topLeft);
    EXPECT_EQ(Bgr(p, p.width - 1, p.height - 1), c.bottomRight);
  }
}

TEST_F(ReaderTest, InterlacedPngMatchesTheSameImageStraight) {
  // Neither 11 nor 9 is a multiple of the 8 x 8 tile that PNG interlacing works in, so the passes
  // also have to deal with partly filled tiles at the right and bottom edges.
  PngLayout png{11, 9, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
  for (int i = 0; i < 11 * 9; ++i) {
    png.samples.insert(png.samples.end(), {uint8_t(i), uint8_t(3 * i), uint8_t(255 - i), uint8_t(i % 3 ? 255 : 0)});
  }
  HostPicture straight = Read(EncodePng(png));
  png.interlaced = true;
  HostPicture interlaced = Read(EncodePng(png));
  // Comparing the two buffers would not notice a mistake common to both, so two pixels are also
  // checked against known values. Pixel 1 has samples 1, 3, 254 and alpha 255, hence 254, 3, 1.
  EXPECT_EQ(straight.pixels, interlaced.pixels);
  EXPECT_EQ(Bgr(straight, 0, 0), (std::vector<int>{255, 0, 255}));  // alpha 0
  EXPECT_EQ(Bgr(straight, 1, 0), (std::vector<int>{254, 3, 1}));
}

TEST_F(ReaderTest, TransparentColourIsTheOneAsked) {
  ImageReadOptions options;
  // Three different values are used because magenta reads the same in both channel orders and
  // could not reveal a swap. The option is red, green, blue; the stored pixel is the reverse.
  options.transparentColor[0] = 1;
  options.transparentColor[1] = 2;
  options.transparentColor[2] = 3;
  HostPicture p = Read(EncodePng({1, 1, PNG_COLOR_TYPE_RGBA, 8, false, {200, 200, 200, 0}, {}, {}}), options);
  EXPECT_EQ(Bgr(p, 0, 0), (std::vector<int>{3, 2, 1}));
}

TEST_F(ReaderTest, JpegColourAndGreyKeepTheirRowOrder) {
  const uint8_t red[3] = {250, 0, 0}, blue[3] = {0, 0, 250};
  // The red box fills rows 0 to 7 of a blue picture. Rows 2 and 13 are read, well away from the
  // edge at row 8, and compared with bounds because JPEG is lossy.
  HostPicture colour = Read(EncodeJpeg(16, 16, 3, RgbWithBox(16, 16, blue, 0, 0, 16, 8, red)));
  ASSERT_EQ(colour.width, 16);
  ASSERT_EQ(colour.height, 16);
  std::vector<int> top = Bgr(colour, 4, 2), bottom = Bgr(colour, 4, 13);
  EXPECT_LT(top[0], 20);     // blue of the red top half
  EXPECT_GT(top[2], 230);    // red
  EXPECT_GT(bottom[0], 230);
  EXPECT_LT(bottom[2], 20);

  std::vector<uint8_t> grey(8 * 8, 0);
  // Samples 32 to 63 are rows 4 to 7. The step falls inside the picture's single 8 x 8 block,
  // where compression disturbs the values around it, so the bounds are looser than for the colour
  // picture.
  for (int i = 32; i < 64; ++i) grey[size_t(i)] = 200;
  HostPicture g = Read(EncodeJpeg(8, 8, 1, grey));
  std::vector<int> dark = Bgr(g, 3, 1), light = Bgr(g, 3, 6);
  EXPECT_EQ(dark[0], dark[2]);
  EXPECT_LT(dark[0], 30);
  EXPECT_GT(light[1], 170);
}

TEST_F(ReaderTest, PnmSamplesAreScaledAndRowsFlipped) {
  // Samples are scaled to 255 and rounded: 7 of 15 gives 119, and 500 of 1000 gives 127.5, which
  // becomes 128. Above maxval 255 a sample is two bytes, high byte first, so "\x01\xf4" is 500. A
  // sample over maxval, such as 65535 of 1000, is held at 255. The binary parts are built with an
  // explicit length because a plain literal would end at its first zero byte.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> topLeft, bottomRight;
  } cases[] = {
      {"P6 255", "P6\n2 1\n255\n" + std::string("\x0a\x14\x1e\xc8\x96\x64", 6), {30, 20, 10}, {100, 150, 200}},
      {"P6 with comments", "P6 # made by hand\n# width then height\n1 2 #\n255\n" + std::string("\x01\x02\x03\x04\x05\x06", 6),
       {3, 2, 1}, {6, 5, 4}},
      {"P5 255", "P5\n1 2\n255\n" + std::string("\x11\xee", 2), {0x11, 0x11, 0x11}, {0xee, 0xee, 0xee}},
      {"P5 maxval 15", "P5 2 1 15\n" + std::string("\x0f\x07", 2), {255, 255, 255}, {119, 119, 119}},
      {"P6 maxval 65535", "P6 1 1 65535\n" + std::string("\xff\xff\x80\x00\x00\x00", 6), {0, 128, 255}, {0, 128, 255}},
      {"P5 maxval 1000, a sample above it", "P5 2 1 1000\n" + std::string("\x01\xf4\xff\xff", 4), {128, 128, 128},
       {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostPicture p = Read(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    ASSERT_FALSE(p.pixels.empty());
    EXPECT_EQ(Bgr(p, 0, 0), c.topLeft);
    EXPECT_EQ(Bgr(p, p.width - 1, p.height - 1), c.bottomRight);
  }
}

std::string PngWithSize(uint32_t width, uint32_t height) {
  std::string png = AsString(EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}}));
  const uint8_t size[8] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                           uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height)};
  // The width starts at byte 16, after the 8-byte signature and the header chunk's length and
  // type, 4 bytes each; the height follows it. Both are stored high byte first.
  png.replace(16, 8, reinterpret_cast<const char*>(size), 8);  // the CRC is now wrong too: never reached
  return png;
}

// A JPEG whose frame header claims another size.
std::string JpegWithSize(uint16_t width, uint16_t height) {
  std::string jpeg = AsString(EncodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 100)));
  // Looks for the baseline frame header. After the two marker bytes come a two-byte length and one
  // byte of precision, so the height is at offset 5 and the width at 7, height first.
  size_t sof = jpeg.find("\xff\xc0");
  // Without that marker the JPEG goes back unchanged; it would then read normally and the refusal
  // test would fail visibly.
  if (sof == std::string::npos) return jpeg;
  jpeg[sof + 5] = char(height >> 8);
  jpeg[sof + 6] = char(height);
  jpeg[sof + 7] = char(width >> 8);
  jpeg[sof + 8] = char(width);
  return jpeg;
}

TEST_F(ReaderTest, BrokenAndHostileFilesAreRefusedByName) {
  const std::string png = AsString(EncodePng({4, 4, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(48, 7), {}, {}}));
  const std::string jpeg = AsString(EncodeJpeg(32, 32, 3, std::vector<uint8_t>(32 * 32 * 3, 90)));
  // The size cases separate two limits: 70000 breaks the limit on a side, while 65535 x 65535
  // passes it and is stopped by the pixel count. Three bytes of JPEG are enough to recognise the
  // format, so that error speaks of a JPEG and not of an unknown file. The cut PPM needs 12 data
  // bytes and has 9: row 1 takes 6 and row 2 gets only 3, hence "row 2 of 2".
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "empty"},
      {"GIF", "GIF89a\x01\x00\x01\x00", "not an image format agif reads"},
      {"BMP", "BM\x36\x00\x00\x00", "PNG, JPEG, binary PPM (P6) and PGM (P5)"},
      {"plain PPM", "P3\n1 1\n255\n1 2 3\n", "agif reads only"},
      {"PNG cut in its header", png.substr(0, 20), "truncated PNG"},
      {"PNG cut in its data", png.substr(0, png.size() - 20), "unreadable PNG"},
      {"PNG whose data is damaged", png.substr(0, 45) + std::string(20, 'x') + png.substr(65), "unreadable PNG"},
      {"PNG wider than a GIF", PngWithSize(70000, 10), "at most 65535"},
      {"PNG of zero width", PngWithSize(0, 10), "at least one pixel"},
      {"PNG claiming 65535 x 65535", PngWithSize(65535, 65535), "more than AGIF_MAX_PIXELS"},
      {"JPEG cut short", jpeg.substr(0, jpeg.size() / 2), "unreadable JPEG"},
      {"JPEG claiming 65000 x 65000", JpegWithSize(65000, 65000), "more than AGIF_MAX_PIXELS"},
      {"JPEG header only", jpeg.substr(0, 3), "unreadable JPEG"},
      {"PPM claiming 60000 x 60000", "P6\n60000 60000\n255\n", "more than AGIF_MAX_PIXELS"},
      {"PPM with a side of 100000", "P6 100000 1 255\n", "at most 65535"},
      {"PPM of zero height", "P6 5 0 255\n", "at least one pixel"},
      {"PPM cut in its data", "P6 2 2 255\n" + std::string(9, '\0'), "truncated PPM file (the data ends in row 2 of 2)"},
      {"PGM with maxval 0", "P5 1 1 0\n\x01", "maxval 0"},
      {"PGM with maxval 70000", "P5 1 1 70000\n\x01\x01", "maxval 70000"},
      {"PPM with a word for a width", "P6 wide 1 255\n", "damaged PPM header"},
      {"PPM with an endless number", "P6 123456789012345 1 255\n", "damaged PPM header"},
      {"PPM without maxval", "P6 1 1", "damaged PPM header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = Refusal(c.bytes);
    // Each error must hold both the file's path and the reason, so a user with many input files
    // can tell which one failed.
    EXPECT_NE(error.find(Path("bad")), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(ReaderTest, MissingFilesAndFoldersAreNamed) {
  HostPicture picture;
  std::string error;
  EXPECT_FALSE(ReadImageFile(Path("nothing.png"), {}, picture, error));
  EXPECT_NE(error.find("nothing.png: cannot open: No such file"), std::string::npos) << error;
  EXPECT_FALSE(ReadImageFile(dir, {}, picture, error));
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

TEST_F(ReaderTest, PixelLimitAppliesToEveryFormat) {
  ImageReadOptions options;
  // One below the 16 pixels of a 4 x 4 picture. The three encodings must give the same wording,
  // with the count and the limit in it.
  options.maxPixels = 15;
  const std::string ppm = EncodePpm(4, 4, std::vector<uint8_t>(48, 1));
  const std::string png = AsString(EncodePng({4, 4, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(48, 7), {}, {}}));
  const std::string jpeg = AsString(EncodeJpeg(4, 4, 3, std::vector<uint8_t>(48, 7)));
  for (const std::string& bytes : {ppm, png, jpeg}) {
    std::string error = Refusal(bytes, options);
    EXPECT_NE(error.find("16 pixels, more than AGIF_MAX_PIXELS (15)"), std::string::npos) << error;
  }
  // The limit is inclusive: exactly 16 pixels still read.
  options.maxPixels = 16;
  EXPECT_EQ(Read(std::vector<uint8_t>(ppm.begin(), ppm.end()), options).width, 4);
}

// A JPEG of several scans holds every DCT coefficient (2 bytes a sample) while
// it is decoded: with its pixels (3 bytes each) it must fit in 4 bytes for each
// pixel the limit allows, checked from the header alone.
TEST_F(ReaderTest, MultiScanJpegCountsItsCoefficientsAgainstTheLimit) {
  // The two temporary colour vectors live until the end of this statement, so the pointers taken
  // from them stay valid throughout the call.
  const std::vector<uint8_t> samples = RgbWithBox(64, 64, std::vector<uint8_t>{40, 90, 200}.data(), 8, 8, 40, 40,
                                                  std::vector<uint8_t>{220, 30, 30}.data());
  const std::vector<uint8_t> baseline = EncodeJpeg(64, 64, 3, samples);
  const std::vector<uint8_t> progressive = EncodeJpeg(64, 64, 3, samples, 95, true);
  // 4:2:0: 64 luma blocks and 16 of each chroma, 128 bytes a block.
  const uint64_t needed = 64 * 64 * 3 + (64 + 16 + 16) * 128;
  // The outcome must be the same when only the header is asked for, so a size query already
  // reports a file that could not be decoded later.
  for (bool headerOnly : {false, true}) {
    SCOPED_TRACE(headerOnly ? "header only" : "whole image");
    ImageReadOptions options;
    options.headerOnly = headerOnly;
    // The pixels take 12288 bytes and the coefficients 96 * 128 = 12288, so 24576 are needed. A
    // limit of 6143 pixels allows 24572, just too few, though the picture has only 4096 pixels.
    options.maxPixels = needed / 4 - 1;  // every pixel fits, the coefficients do not
    // The single-scan file of the same size passes under this limit, which shows that the
    // coefficients are charged only to the multi-scan one.
    EXPECT_EQ(Read(baseline, options).width, 64);
    const std::string error = Refusal(AsString(progressive), options);
    EXPECT_NE(error.find("decoding this multi-scan JPEG needs " + std::to_string(needed) +
                         " bytes, more than AGIF_MAX_PIXELS allows (" + std::to_string(needed - 4) + " bytes)"),
              std::string::npos)
        << error;
    options.maxPixels = needed / 4;
    const HostPicture read = Read(progressive, options);
    EXPECT_EQ(read.width, 64);
    EXPECT_EQ(read.pixels.empty(), headerOnly);
  }
}

// libjpeg only warns about corrupt data and fills in what is missing.
TEST_F(ReaderTest, JpegWithCorruptDataIsRefused) {
  const std::string jpeg = AsString(EncodeJpeg(32, 32, 3, std::vector<uint8_t>(32 * 32 * 3, 90)));
  // Finds the start-of-scan marker; the compressed samples follow its header, so a cut half way
  // from here to the end lands after all the tables.
  const size_t scan = jpeg.find("\xff\xda");
  ASSERT_NE(scan, std::string::npos);
  const size_t middle = scan + (jpeg.size() - scan) / 2;
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"cut mid-scan, end marker appended", jpeg.substr(0, middle) + "\xff\xd9", "premature end of data segment"},
      {"stray bytes between two markers", jpeg.substr(0, scan) + "xyz" + jpeg.substr(scan), "3 extraneous bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = Refusal(c.bytes);
    // The decoder's own warning has to appear inside the refusal, not be swallowed.
    EXPECT_NE(error.find("unreadable JPEG file (Corrupt JPEG data: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The undamaged file still reads, so the refusals above come from the damage and not from the
  // way the picture was encoded.
  EXPECT_EQ(Read(std::vector<uint8_t>(jpeg.begin(), jpeg.end())).width, 32);
}

TEST_F(ReaderTest, HeaderOnlyGivesTheSizeWithoutPixels) {
  ImageReadOptions options;
  options.headerOnly = true;
  // Width and height differ, so exchanging them would be noticed in each of the three formats.
  const std::string ppm = EncodePpm(3, 2, std::vector<uint8_t>(18, 1));
  const std::vector<uint8_t> png = EncodePng({3, 2, PNG_COLOR_TYPE_RGBA, 8, false, std::vector<uint8_t>(24, 9), {}, {}});
  const std::vector<uint8_t> jpeg = EncodeJpeg(3, 2, 3, std::vector<uint8_t>(18, 7));
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(ppm.begin(), ppm.end()), png, jpeg}) {
    HostPicture p = Read(bytes, options);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_TRUE(p.pixels.empty());
  }
}

TEST(MaxPixelsSettingTest, ReadsTheEnvironment) {
  // Unset, empty, zero, negative and partly numeric values all fall back to 2^27, or 134217728
  // pixels. "12abc" is not read as 12: the whole text must be a number.
  const struct {
    const char* value;
    uint64_t expected;
  } cases[] = {{nullptr, uint64_t(1) << 27}, {"1000", 1000}, {"0", uint64_t(1) << 27}, {"-5", uint64_t(1) << 27},
               {"12abc", uint64_t(1) << 27}, {"", uint64_t(1) << 27}};
  for (const auto& c : cases) {
    if (c.value) setenv("AGIF_MAX_PIXELS", c.value, 1);
    else unsetenv("AGIF_MAX_PIXELS");
    EXPECT_EQ(MaxPixelsSetting(), c.expected) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process, so the last case's value is removed before
  // another test can see it.
  unsetenv("AGIF_MAX_PIXELS");
}

}  // namespace
