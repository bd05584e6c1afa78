// --optimize's choice of which holes to fill: the bytes it counts are the
// bytes the plug-in writes (read back with giflib), and a filled hole shows
// what the viewer showed there.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <functional>

#include "host/prep/HoleFill.h"
#include "tests/host/RunAgif.h"
#include "tests/host/TestImages.h"
#include "tests/support/GifDecode.h"

namespace {

constexpr uint32_t kRed = 0xE02010, kGreen = 0x20C040, kBlue = 0x3050D0, kYellow = 0xF0E020, kWhite = 0xFFFFFF;

// The picture's pixels as CellBytes takes them (a hole where it has its transparent colour).
std::vector<uint32_t> CellPixels(const HostPicture& cell) {
  // transparentColor runs red, green, blue, the reverse of the pixel bytes, so the two can't be
  // compared byte by byte.
  const uint32_t hole = uint32_t(cell.transparentColor[0]) << 16 | uint32_t(cell.transparentColor[1]) << 8 |
                        cell.transparentColor[2];
  std::vector<uint32_t> pixels;
  for (int y = 0; y < cell.height; ++y)
    for (int x = 0; x < cell.width; ++x) {
      const uint32_t c = ColorAt(cell, x, y);
      // The colour alone makes no hole: with hasHoles false, a pixel of the transparent colour
      // stays a colour.
      pixels.push_back(cell.hasHoles && c == hole ? kCellHole : c);
    }
  return pixels;
}

std::vector<uint8_t> PngOf(const HostPicture& picture) {
  PngLayout png;
  png.width = picture.width;
  png.height = picture.height;
  png.colorType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t c = ColorAt(picture, x, y);
      png.samples.insert(png.samples.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
  return EncodePng(png);
}

// The bytes of each image's LZW data sub-blocks (their count bytes
// included), as giflib reads them.
std::vector<size_t> CodedBytes(const std::string& path) {
  std::vector<size_t> images;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return images;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) break;
      int codeSize = 0;
      GifByteType* block = nullptr;
      if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) break;
      size_t bytes = 0;
      while (block != nullptr) {
        // block[0] is the sub-block's length and the 1 is that length byte itself: 300 coded bytes
        // split as 255 and 45 count as 302. The code size byte before the data and the zero byte
        // that ends it are left out.
        bytes += size_t(block[0]) + 1;
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) break;
      }
      images.push_back(bytes);
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) break;
      while (extension != nullptr)
        if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR) break;
    }
  } while (type != TERMINATE_RECORD_TYPE);
  DGifCloseFile(gif, &error);
  return images;
}

// Three bands: frame 1 of every case.
uint32_t Bands(int, int y) { return y < 5 ? kRed : y < 10 ? kGreen : kBlue; }

// What the plug-in stores for frame 2 of `agif build --optimize` (before the
// GIF is finished) costs what CellBytes says:
// its local table, if it has one, and its coded pixels.
TEST(HoleFillTest, CellBytesAreWhatThePluginWrites) {
  const struct {
    const char* name;
    std::function<uint32_t(int, int)> second;
    bool globalTable;
  } cases[] = {
      {"a new colour, holes between two changes",
       [](int x, int y) { return (x >= 3 && x < 8 && y >= 3 && y < 7) || (x == 20 && y == 12) ? kYellow : Bands(x, y); },
       false},
      {"frame 1's colours moved down a row", [](int x, int y) { return Bands(x, y == 0 ? 0 : y - 1); }, false},
      {"frame 1's bands in another order", [](int x, int y) { return Bands(x, (y + 5) % 15); }, true},
      {"every third pixel of a row changed", [](int x, int y) { return y == 7 && x % 3 == 0 ? kRed : Bands(x, y); },
       false},
      {"one pixel", [](int x, int y) { return x == 9 && y == 2 ? kWhite : Bands(x, y); }, false},
  };
  ScratchDir dir;
  const HostPicture first = PictureOf(24, 16, Bands);
  WriteFile(dir / "f1.png", PngOf(first));
  const FrameOneTable table = FrameOneTableOf(first, false, 256, true);
  ASSERT_TRUE(table.shared);
  ASSERT_EQ(table.colors.size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "f2.png", PngOf(PictureOf(24, 16, c.second)));
    AgifRun run = RunAgif(dir.path, {"build", "-q", "-o", "out.gif", "--optimize", "--no-finish", "f1.png", "f2.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    DecodedGif gif = DecodeGifFile(dir / "out.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 2u);
    const DecodedFrame& cell = gif.frames[1];
    EXPECT_EQ(cell.localColors == 0, c.globalTable);
    std::vector<uint32_t> pixels;
    for (uint8_t index : cell.pixels)
      pixels.push_back(index == cell.transparent ? kCellHole
                                                 : uint32_t(cell.colors[3 * index]) << 16 |
                                                       uint32_t(cell.colors[3 * index + 1]) << 8 |
                                                       cell.colors[3 * index + 2]);
    const std::vector<size_t> coded = CodedBytes(dir / "out.gif");
    ASSERT_EQ(coded.size(), 2u);
    EXPECT_EQ(CellBytes(pixels, table, 256), size_t(cell.localColors) * 3 + coded[1]);
  }
}

// A filled hole shows what the viewer showed there, and the bytes never grow.
TEST(HoleFillTest, FillsOnlyWhereItSavesAndShowsTheSame) {
  // A marker that none of the cases draws as a colour, so a pixel holding it is a hole and nothing
  // else; it must equal the transparentColor set below.
  constexpr uint32_t kHole = 0xFF00FF;
  const uint32_t checker[4] = {0x101010, 0x404040, 0x808080, 0xC0C0C0};
  // Twelve stripes; a cell that changes every second row to eleven of their colours.
  auto stripe = [](int k) { return uint32_t(0x0F0F0F) * uint32_t(k + 1); };
  auto stripes = [=](int x, int) { return stripe((x / 2) % 12); };
  // Uses stripes 1 to 11 and never 0: x = 0 gives 1 + 3 % 11 = 4 over stripe 0, and x = 16 gives 1
  // + 11 % 11 = 1 over stripe 8. Even rows hold these colours; odd rows are holes, which show all
  // twelve stripes once filled.
  auto elevenOfThem = [=](int x, int y) {
    const uint32_t c = stripe(1 + (x / 2 + 3) % 11);
    return y % 2 == 0 && c != stripes(x, y) ? c : kHole;
  };
  // Filling the first case turns its upper half into plain green. The last has 4 yellow pixels and
  // 380 holes over a pattern of four greys, where filling is expected to save nothing, so its
  // holes must remain.
  const struct {
    const char* name;
    std::function<uint32_t(int, int)> shown;    // frame 1 (24 x 16)
    std::function<uint32_t(int, int)> cell;     // the cell at (0, 0), 24 x 16; kHole where it changes nothing
    bool holesLeft;
    bool globalTable;
  } cases[] = {
      {"scattered holes in one colour", [](int, int) { return kGreen; },
       [](int x, int y) { return (x + y) % 2 ? kHole : y < 8 ? kGreen : kYellow; }, false, false},
      {"filled, the cell has frame 1's colours", stripes, elevenOfThem, false, true},
      {"a checkered gap between two changes",
       [&](int x, int y) { return checker[(x / 2 + y) % 4]; },
       [](int x, int y) { return (y == 0 && x < 2) || (y == 15 && x > 21) ? kYellow : kHole; }, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostPicture first = PictureOf(24, 16, c.shown);
    const ViewerScreen shown = StartViewerScreen(PlacedPicture{&first, 0, 0, false});
    const FrameOneTable table = FrameOneTableOf(first, false, 256, true);
    HostPicture cell = PictureOf(24, 16, c.cell);
    cell.hasHoles = true;
    cell.transparentColor[0] = 0xFF, cell.transparentColor[1] = 0x00, cell.transparentColor[2] = 0xFF;
    const HostPicture before = cell;
    const size_t bytesBefore = CellBytes(CellPixels(before), table, 256);
    // The cell covers the whole screen from (0, 0), so c.shown can be asked with the cell's own x
    // and y below.
    FillHoles(shown, cell, ScreenRect{0, 0, 24, 16}, table, 256, 0);
    EXPECT_EQ(cell.hasHoles, c.holesLeft);
    const size_t bytesAfter = CellBytes(CellPixels(cell), table, 256);
    EXPECT_LE(bytesAfter, bytesBefore);
    if (c.holesLeft) {
      EXPECT_EQ(bytesAfter, bytesBefore);
    }
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        const uint32_t was = ColorAt(before, x, y), is = ColorAt(cell, x, y);
        // Colours that were there must stay and a filled hole must match frame 1; a hole left open
        // passes, as frame 1 shows through it.
        if (was != kHole) {
          EXPECT_EQ(is, was) << x << "," << y;
        } else if (is != kHole) {
          EXPECT_EQ(is, c.shown(x, y)) << x << "," << y;
        }
      }
    // Frame 1's colours and no others: no local table is paid for.
    FrameOneTable unshared = table;
    unshared.shared = false;
    // With sharing off, the cost rises only if the cell had been using frame 1's table. The two
    // cases with yellow need a table of their own either way, so their cost stays put; the stripes
    // are all in frame 1's colours and must get dearer.
    EXPECT_EQ(CellBytes(CellPixels(cell), unshared, 256) > bytesAfter, c.globalTable);
  }
}

}  // namespace
