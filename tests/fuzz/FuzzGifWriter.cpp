// WriteAnimGIF against giflib: random frames (sizes, positions, colour counts,
// local tables, transparency, disposal, delays, comments, loop counts) are
// written, decoded again, and every field and pixel must come back as written.
#include <fuzzer/FuzzedDataProvider.h>
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gif/GifWriter.h"
#include "tests/fuzz/ScratchDir.h"

namespace {

// A relative name, so the file goes to the current directory; FuzzScratchDir runs before it is
// opened.
const char kPath[] = "out.gif";

void Fail(const std::string& what) {
  // The abort is what makes libFuzzer record the input as a failure. It never returns, so code
  // after a failed check may rely on that check having passed.
  fprintf(stderr, "GIF writer fuzz: %s\n", what.c_str());
  std::abort();
}

// Bits of a table of `count` entries: the smallest 1..7 with 2^bits >= count, else 8.
int TableBits(int count) {
  // One entry still needs 1 bit, so the smallest table has 2 entries; 5 entries need 3 bits, a
  // table of 8.
  int bits = 1;
  while (bits < 8 && (1 << bits) < count) ++bits;
  return bits;
}

// The colour table as the file holds it: `entries` entries, red first.
void ExpectTable(const ColorMapObject* map, const ColorTable& table, int entries, const char* which) {
  // The count must be the full power of two. Entries beyond the colours in use are compared too,
  // so the padding must also come from the frame's table.
  if (map == nullptr || map->ColorCount != entries) Fail(std::string(which) + " table missing or of the wrong size");
  for (int i = 0; i < entries; ++i) {
    const GifColorType& c = map->Colors[i];
    // ColorTable keeps its channels apart: 256 reds, then 256 greens, then 256 blues.
    if (c.Red != table[static_cast<size_t>(i)] || c.Green != table[256 + static_cast<size_t>(i)] ||
        c.Blue != table[512 + static_cast<size_t>(i)])
      Fail(std::string(which) + " table entry differs");
  }
}

// The comment text of the comment extension blocks from `first` on (giflib
// keeps each sub-block as a block of its own).
std::string CommentAt(const ExtensionBlock* blocks, int count, int& at) {
  std::string text;
  if (at >= count || blocks[at].Function != COMMENT_EXT_FUNC_CODE) Fail("a comment is missing");
  text.assign(reinterpret_cast<const char*>(blocks[at].Bytes), static_cast<size_t>(blocks[at].ByteCount));
  // On return, at stands on the first block after this comment, where the caller's next check
  // begins. A text of 700 bytes comes back as blocks of 255, 255 and 190.
  for (++at; at < count && blocks[at].Function == CONTINUE_EXT_FUNC_CODE; ++at)
    text.append(reinterpret_cast<const char*>(blocks[at].Bytes), static_cast<size_t>(blocks[at].ByteCount));
  return text;
}

std::string RandomText(FuzzedDataProvider& in) {
  if (!in.ConsumeBool()) return std::string();
  // A GIF sub-block holds at most 255 bytes, so lengths up to 700 cover texts of one, two and
  // three sub-blocks.
  size_t length = in.ConsumeIntegralInRange<size_t>(1, 700);
  uint8_t fill = in.ConsumeIntegral<uint8_t>();
  // The text is passed on as a C string, so a zero byte would end it early; 'x' takes its place.
  std::string text(length, static_cast<char>(fill == 0 ? 'x' : fill));
  // Letters at every 37th place break up the uniform fill, so sub-blocks joined in the wrong order
  // can show.
  for (size_t i = 0; i < text.size(); i += 37) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzScratchDir();
  FuzzedDataProvider in(data, size);

  const int width = in.ConsumeIntegralInRange(1, 300);
  const int height = in.ConsumeIntegralInRange(1, 300);
  const int globalCols = in.ConsumeIntegralInRange(0, 256);
  const int loopChoice = in.ConsumeIntegralInRange(0, 3);
  // Zero means no looping block, and -1 means loop forever, which the file stores as a count of 0.
  // 65535 is the largest count its two bytes hold.
  const int loopCount = loopChoice == 0 ? 0 : loopChoice == 1 ? -1 : loopChoice == 2 ? 65535
                                                                    : in.ConsumeIntegralInRange(1, 65535);
  const std::string gifComment = RandomText(in);
  ColorTable global{};
  for (auto& b : global) b = in.ConsumeIntegral<uint8_t>();
  // The global table is sized for one more than globalCols: 4 colours ask for 5 entries and get 8.
  // Even 0 colours give a table of 2.
  const int globalBits = TableBits(globalCols + 1 == 257 ? 256 : globalCols + 1);

  const int numFrames = in.ConsumeIntegralInRange(1, 6);
  std::vector<GifFrame> frames(static_cast<size_t>(numFrames));
  for (GifFrame& f : frames) {
    f.w = in.ConsumeIntegralInRange(1, 120);
    f.h = in.ConsumeIntegralInRange(1, 120);
    // The frame's far edge stays within 65535, but its position is not tied to the logical screen,
    // so it may lie outside.
    f.x = in.ConsumeIntegralInRange(0, 65535 - f.w);
    f.y = in.ConsumeIntegralInRange(0, 65535 - f.h);
    f.hasLocalTable = in.ConsumeBool();
    f.localColors = in.ConsumeIntegralInRange(1, 256);
    f.transIdx = in.ConsumeBool() ? -1 : in.ConsumeIntegralInRange(0, 255);
    f.disposal = in.ConsumeIntegralInRange(0, 3);
    // The file stores a tenth of this, so the largest value becomes 65535 and just fits 16 bits.
    f.delay = in.ConsumeIntegralInRange(0, 655350);
    f.comment = RandomText(in);
    f.image.w = f.w;
    f.image.h = f.h;
    for (auto& b : f.image.colorTable) b = in.ConsumeIntegral<uint8_t>();
    // Pixels must index the table the frame uses.
    const int bits = f.hasLocalTable ? TableBits(f.localColors + (f.transIdx != -1 ? 1 : 0)) : globalBits;
    const int limit = 1 << bits;
    f.image.pixels.resize(static_cast<size_t>(f.w) * static_cast<size_t>(f.h));
    const int mode = in.ConsumeIntegralInRange(0, 2);
    const uint8_t seed = in.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < f.image.pixels.size(); ++i) {
      // The modes give the encoder one long run, a scattered pattern, or bytes from the input.
      // Mode 2 falls back to the seed when the input runs out.
      uint32_t v = mode == 0 ? seed : mode == 1 ? static_cast<uint32_t>(i * 2654435761u >> 13) + seed
                                                : (in.remaining_bytes() ? in.ConsumeIntegral<uint8_t>() : seed);
      f.image.pixels[i] = static_cast<uint8_t>(v % static_cast<uint32_t>(limit));
    }
  }

  FILE* out = fopen(kPath, "wb");
  if (out == nullptr) Fail("cannot open the output");
  const GifWriteError failure = WriteAnimGIF(out, frames.data(), loopCount, numFrames, width, height, global,
                                             globalCols, gifComment.empty() ? nullptr : gifComment.c_str());
  // Closing comes first in the condition, so the file is closed even if the writer failed, and a
  // write error that appears only on flushing is caught.
  if (fclose(out) != 0 || failure != GifWriteError::None)
    Fail(std::string("the writer failed: ") + (failure != GifWriteError::None ? GifWriteErrorText(failure) : "close"));

  int error = 0;
  GifFileType* gif = DGifOpenFileName(kPath, &error);
  if (gif == nullptr) Fail(std::string("giflib cannot open the file: ") + GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) Fail(std::string("giflib cannot read the file: ") + GifErrorString(gif->Error));

  if (gif->SWidth != width || gif->SHeight != height) Fail("logical screen size");
  ExpectTable(gif->SColorMap, global, 1 << globalBits, "global");
  // The background index follows the first frame's transparent index and no other frame's.
  const int background = frames[0].transIdx != -1 ? frames[0].transIdx : 0;
  if (gif->SBackGroundColor != background) Fail("background index");
  // This has to hold before the loop indexes SavedImages by the number of frames written.
  if (gif->ImageCount != numFrames) Fail("frame count");

  for (int i = 0; i < numFrames; ++i) {
    const GifFrame& f = frames[static_cast<size_t>(i)];
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    if (d.Left != f.x || d.Top != f.y || d.Width != f.w || d.Height != f.h) Fail("frame position or size");
    if (d.Interlace) Fail("an interlaced frame");
    if (f.hasLocalTable) {
      ExpectTable(d.ColorMap, f.image.colorTable, 1 << TableBits(f.localColors + (f.transIdx != -1 ? 1 : 0)), "local");
    } else if (d.ColorMap != nullptr) {
      Fail("a local table where none was asked for");
    }
    // The size check above has already matched width and height, so giflib's raster is as long as
    // the frame's pixels.
    if (memcmp(image.RasterBits, f.image.pixels.data(), f.image.pixels.size()) != 0) Fail("pixels differ");

    // Extensions before the frame, in the order written: the looping block and
    // the global comment (first frame only), the frame's comment, the control block.
    const ExtensionBlock* blocks = image.ExtensionBlocks;
    const int count = image.ExtensionBlockCount;
    int at = 0;
    if (i == 0 && loopCount != 0) {
      // The order of the tests matters: both blocks must exist before their bytes are read. The
      // second block holds a 1 and then the count, low byte first.
      if (at + 1 >= count || blocks[at].Function != APPLICATION_EXT_FUNC_CODE || blocks[at].ByteCount != 11 ||
          memcmp(blocks[at].Bytes, "NETSCAPE2.0", 11) != 0 || blocks[at + 1].ByteCount != 3)
        Fail("looping block");
      const uint8_t* b = blocks[at + 1].Bytes;
      const int repeat = b[1] | (b[2] << 8);
      if (b[0] != 1 || repeat != (loopCount == -1 ? 0 : loopCount)) Fail("loop count");
      at += 2;
    }
    // CommentAt runs, and moves at forward, only when a comment was written; otherwise the block
    // there belongs to the next check.
    if (i == 0 && !gifComment.empty() && CommentAt(blocks, count, at) != gifComment) Fail("GIF comment");
    if (!f.comment.empty() && CommentAt(blocks, count, at) != f.comment) Fail("frame comment");
    if (at >= count || blocks[at].Function != GRAPHICS_EXT_FUNC_CODE || blocks[at].ByteCount != 4)
      Fail("graphic control block");
    const uint8_t* g = blocks[at].Bytes;
    // Disposal sits above the two lowest bits and the transparency flag is bit 0, so disposal 2
    // with a transparent index gives 9.
    const int packed = (f.disposal << 2) | (f.transIdx != -1 ? 1 : 0);
    const int delay = f.delay / 10;
    if (g[0] != packed || (g[1] | (g[2] << 8)) != delay || g[3] != (f.transIdx != -1 ? f.transIdx : 0))
      Fail("graphic control fields");
    // The control block must be the last one, so anything the writer added unasked fails here.
    if (at + 1 != count) Fail("extra extension blocks");
  }
  // The fuzzer calls this function many times in one process, so the decoded images are freed each
  // time.
  DGifCloseFile(gif, &error);
  return 0;
}
