/*
 * Both WriteAnimGIF forms hand WriteStream a function that lends one frame at a time, and it puts
 * out the header, global table, loop block and comment, then each frame's comment, control block
 * and image, then the trailer. An image is LZW coded while it is written, or copied from bytes
 * that CodeGifFrameImage made earlier. Table sizes and code sizes come from the same colour counts
 * in both cases, so a frame coded ahead without a local table needs the globalColors later given
 * to the writer, and its transIdx and localColors must stay as they were.
 */
#include "gif/GifWriter.h"

#include <algorithm>
#include <cstring>

#include "gif/Lzw.h"

namespace {

// Smallest b in 1..7 with 2^b >= count, else 8.
int BitsFor(int count) {
  // Counts of 0 and 1 give 1, 5 gives 3 (8 entries), and anything above 128 gives 8.
  for (int b = 1; b < 8; ++b)
    if ((1 << b) >= count) return b;
  return 8;
}

void PutColorTable(const ColorTable& table, int entries, FILE* stream) {
  uint8_t rgb[256 * 3];
  for (int i = 0; i < entries; ++i) {
    rgb[3 * i] = TableRed(table, i);
    rgb[3 * i + 1] = TableGreen(table, i);
    rgb[3 * i + 2] = TableBlue(table, i);
  }
  fwrite(rgb, 3, static_cast<size_t>(entries), stream);
}

// 21 FE, the text in sub-blocks of up to 255 bytes, 00. Nothing for an empty text.
void PutComment(const char* text, FILE* stream) {
  if (text == nullptr || *text == '\0') return;
  size_t left = std::strlen(text);
  fputc(0x21, stream);
  fputc(0xFE, stream);
  // A text of 300 bytes becomes sub-blocks of 255 and 45.
  while (left > 0) {
    const size_t n = left < 255 ? left : 255;
    fputc(static_cast<int>(n), stream);
    fwrite(text, 1, n, stream);
    text += n;
    left -= n;
  }
  fputc(0x00, stream);
}

// A count of 0 writes no block, while -1 is stored as 0, which players take as looping forever.
void PutLoopBlock(int loopCount, FILE* stream) {
  if (loopCount == 0) return;
  static const uint8_t head[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
  fwrite(head, 1, sizeof head, stream);
  PutWordLE(loopCount == -1 ? 0 : loopCount, stream);
  fputc(0x00, stream);
}

void PutGraphicControl(const GifFrame& f, FILE* stream) {
  const bool transparent = f.transIdx != -1;
  fputc(0x21, stream);
  fputc(0xF9, stream);
  fputc(0x04, stream);
  fputc(((f.disposal << 2) | (transparent ? 1 : 0)) & 0xFF, stream);
  // GIF delays are in hundredths of a second, so 125 ms is stored as 12 and anything under 10 ms
  // as 0.
  PutWordLE(f.delay / 10, stream);
  fputc(transparent ? (f.transIdx & 0xFF) : 0x00, stream);
  fputc(0x00, stream);
}

// The GIF code size of the global table for `globalColors` colours.
int GlobalCodeSize(int globalColors) {
  // One entry beyond the colours is counted, up to 256: 4 colours give 5, so 3 bits and a table of
  // 8.
  const int bits = BitsFor(globalColors + 1 > 256 ? 256 : globalColors + 1);
  // GIF allows no code size below 2, even for a table of two entries.
  return bits == 1 ? 2 : bits;
}

// Bits of the frame's local table.
int LocalTableBits(const GifFrame& f) { return BitsFor(f.localColors + (f.transIdx != -1 ? 1 : 0)); }

int ImageCodeSize(const GifFrame& f, int globalCodeSize) {
  if (!f.hasLocalTable) return globalCodeSize;
  const int lb = LocalTableBits(f);
  return lb == 1 ? 2 : lb;
}

template <typename Out>
void CodeImage(const GifFrame& f, int codeSize, Out& out) {
  // Widening before the product keeps large sizes from overflowing int; a zero or negative side
  // gives an empty image.
  const size_t count = f.w > 0 && f.h > 0 ? static_cast<size_t>(f.w) * static_cast<size_t>(f.h) : 0;
  if (f.image.pixels.size() >= count) {
    // The LZW width starts one bit above the code size, to make room for the clear and end codes.
    LzwCompress(codeSize + 1, out, f.image.pixels.data(), count);
  } else {
    // A frame short of pixels is coded with index 0 for the missing ones
    // rather than reading past its buffer.
    std::vector<uint8_t> padded(f.image.pixels);
    padded.resize(count, 0);
    LzwCompress(codeSize + 1, out, padded.data(), count);
  }
}

void PutImage(const GifFrame& f, int globalCodeSize, FILE* stream) {
  fputc(0x2C, stream);
  PutWordLE(f.x, stream);
  PutWordLE(f.y, stream);
  PutWordLE(f.w, stream);
  PutWordLE(f.h, stream);
  const int codeSize = ImageCodeSize(f, globalCodeSize);
  if (f.hasLocalTable) {
    const int lb = LocalTableBits(f);
    // The low three bits hold the table size as lb - 1: 5 colours give lb 3, the byte 0x82 and 8
    // entries, which must all follow.
    fputc(0x80 | (lb - 1), stream);
    PutColorTable(f.image.colorTable, 1 << lb, stream);
  } else {
    fputc(0x00, stream);
  }
  fputc(codeSize, stream);
  if (f.coded)
    fwrite(f.codedImage.data(), 1, f.codedImage.size(), stream);
  else
    CodeImage(f, codeSize, stream);
  // The zero-length block ends the image data, coded ahead or not.
  fputc(0x00, stream);
}

}  // namespace

void PutWordLE(int value, FILE* stream) {
  fputc(value & 0xFF, stream);
  fputc((value >> 8) & 0xFF, stream);
}

static size_t PixelCount(const GifFrame& f) {
  return f.w > 0 && f.h > 0 ? static_cast<size_t>(f.w) * static_cast<size_t>(f.h) : 0;
}

size_t GifFrameCodeRoom(size_t pixels) { return std::min(pixels, LzwCodedBound(pixels)); }

void ReserveGifFrameCode(GifFrame& frame) { frame.codedImage.reserve(GifFrameCodeRoom(PixelCount(frame))); }

// Call this once for each filled frame: the pixels are gone afterwards, and a second call would
// code the whole image as index 0.
void CodeGifFrameImage(GifFrame& frame, int globalColors) {
  frame.codedImage.clear();
  ReserveGifFrameCode(frame);
  CodeImage(frame, ImageCodeSize(frame, GlobalCodeSize(globalColors)), frame.codedImage);
  // A code stream much shorter than its room (flat or small images) gives the
  // room back, so that frames waiting to be written hold what they need.
  if (frame.codedImage.size() < frame.codedImage.capacity() / 2) frame.codedImage.shrink_to_fit();
  frame.coded = true;
  // The swap frees the memory, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(frame.image.pixels);
}

const char* GifWriteErrorText(GifWriteError error) {
  switch (error) {
    case GifWriteError::None:
      return "";
    case GifWriteError::FileNotOpen:
      return "Could not open file for writing";
    case GifWriteError::Io:
      return "File i/o error";
  }
  return "File i/o error";
}

namespace {

// `frameAt(i)` gives frame i, or null to stop.
GifWriteError WriteStream(FILE* file, const std::function<const GifFrame*(int)>& frameAt, int loopCount,
                          int numFrames, int width, int height, const ColorTable& globalColorTable, int globalColors,
                          const char* gifComment) {
  const int bits = BitsFor(globalColors + 1 > 256 ? 256 : globalColors + 1);
  const int globalCodeSize = GlobalCodeSize(globalColors);

  if (file == nullptr) {
    fputs("WriteGIF: file not open for writing\n", stderr);
    return GifWriteError::FileNotOpen;
  }
  fprintf(stderr, "WrGIF: pic=%lx, w,h=%dx%d, numcols=%d, Bits%d,Cmap=%d\n", 0UL, width, height, globalColors, bits,
          1 << bits);

  // Frame 0 is needed before the header because its transparent index goes into the screen
  // descriptor; if it can't be had, nothing has been written yet.
  const GifFrame* first = numFrames > 0 ? frameAt(0) : nullptr;
  if (numFrames > 0 && first == nullptr) return GifWriteError::Io;
  fwrite("GIF89a", 1, 6, file);
  PutWordLE(width, file);
  PutWordLE(height, file);
  // Global table present, 8 bits of colour resolution, then the table size: 3 bits give 0xF2.
  fputc(0x80 | 0x70 | (bits - 1), file);
  fputc(first != nullptr && first->transIdx != -1 ? (first->transIdx & 0xFF) : 0, file);
  fputc(0x00, file);
  PutColorTable(globalColorTable, 1 << bits, file);

  PutLoopBlock(loopCount, file);
  PutComment(gifComment, file);
  for (int i = 0; i < numFrames; ++i) {
    // Frame 0 is reused, not asked for twice. A lent pointer need only last until the next
    // request.
    const GifFrame* f = i == 0 ? first : frameAt(i);
    // Stopping here leaves the stream without its trailer and without the flush below.
    if (f == nullptr) return GifWriteError::Io;
    PutComment(f->comment.c_str(), file);
    PutGraphicControl(*f, file);
    PutImage(*f, globalCodeSize, file);
  }
  fputc(0x3B, file);

  // Buffered bytes must reach the file before the error test, or a failed
  // write would pass for success.
  fflush(file);
  return ferror(file) ? GifWriteError::Io : GifWriteError::None;
}

}  // namespace

GifWriteError WriteAnimGIF(FILE* file, const GifFrame* frames, int loopCount, int numFrames, int width, int height,
                           const ColorTable& globalColorTable, int globalColors, const char* gifComment) {
  return WriteStream(
      file, [frames](int i) { return &frames[i]; }, loopCount, numFrames, width, height, globalColorTable,
      globalColors, gifComment);
}

GifWriteError WriteAnimGIF(FILE* file, const GifFrameSource& frameAt, int loopCount, int numFrames, int width,
                           int height, const ColorTable& globalColorTable, int globalColors, const char* gifComment) {
  // One frame object serves the whole stream, and it lives here so that the pointer lent to
  // WriteStream stays valid between requests.
  GifFrame current;
  return WriteStream(
      file,
      [&](int i) -> const GifFrame* {
        current = GifFrame{};  // the frame before goes first
        return frameAt(i, current) ? &current : nullptr;
      },
      loopCount, numFrames, width, height, globalColorTable, globalColors, gifComment);
}
