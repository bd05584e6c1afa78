// Writes the seed corpora of the fuzz targets into OUTDIR/<target>/: a few small
// inputs of each kind that reach the interesting paths, made here rather than
// taken from anywhere else.
//   fuzz_seeds OUTDIR
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>  // needs size_t and FILE first

#include "anim/StateFile.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Set once by main before the first seed is made; Save builds each path below it.
std::filesystem::path gOut;

// Creates the target's folder on demand and replaces a file of the same name. The result of fclose
// counts too, since buffered bytes may fail only when they are flushed. One failure ends the whole
// program with status 1, so a corpus is not left short without notice.
void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(gOut / target);
  FILE* f = fopen((gOut / target / name).c_str(), "wb");
  if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    perror(name.c_str());
    std::exit(1);
  }
}

// The source range must not lie inside out itself, because the insertion may move its storage.
void Append(Bytes& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }

// --- state files -----------------------------------------------------------

// The three colours of frame 1, as a sorted table.
const uint8_t kColours[3][3] = {{0, 0, 255}, {0, 200, 0}, {220, 30, 30}};

// The defaults describe a 6x4 animation of two frames with one stored, so a single further cell
// completes it. Each seed changes just the fields its case needs.
struct StateSeed {
  int numFrames = 2, framesStored = 1, revision = 2, width = 6, height = 4;
  int transIdx = -1, sizeW = 0, sizeH = 0, cycle = 1, numCycles = -1, skip = 0;
  std::string gifName = "out.gif";
  uint8_t knobs[8] = {};
};

// Builds a record that uses the three shared colours. The colour table is stored in planes of 256
// bytes, so component p of colour i goes to 256 * p + i: the green value 200 of colour 1 lands at
// 257.
CellRecord Cell(int x, int y, int w, int h, int hasRgb, int transparent, int disposal) {
  CellRecord c;
  c.x = x, c.y = y, c.w = w, c.h = h;
  c.numCols = 3;
  c.hasRgb = hasRgb;
  c.delay = 120;
  c.transparent = transparent;
  c.disposal = disposal;
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < 3; ++p) c.colorTable[static_cast<size_t>(256 * p + i)] = kColours[i][p];
  c.comment = "cell";
  return c;
}

// Lays out the file in reading order: the encoded header, frame 1 as three bytes a pixel, then for
// each stored cell its record followed by one index byte a pixel. A seed can be damaged afterwards
// by cutting or extending the result.
Bytes StateFileBytes(const StateSeed& s) {
  AnimHeader h;
  h.gifFileName = s.gifName;
  h.revision = s.revision;
  h.numFrames = s.numFrames;
  h.framesStored = s.framesStored;
  h.cycle = s.cycle;
  h.numCycles = s.numCycles;
  h.skipSimilarLocals = s.skip;
  h.width = s.width;
  h.height = s.height;
  h.numCols = 3;
  h.sizeW = s.sizeW;
  h.sizeH = s.sizeH;
  h.transIdx = s.transIdx;
  h.maxColors = -1;
  h.gifComment = "made by the seed maker";
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < 3; ++p) h.globalColorTable[static_cast<size_t>(256 * p + i)] = kColours[i][p];
  // A transparent index of 0 or more also brings a named palette, whose table is the global one;
  // -1 leaves both palette fields at their defaults.
  if (s.transIdx >= 0) {
    h.paletteName = "sky";
    h.paletteTable = h.globalColorTable;
  }
  auto header = EncodeAnimHeader(h);
  Bytes out(header.begin(), header.end());
  // This overwrites bytes of the encoded header, so it has to follow the encoding.
  memcpy(&out[536], s.knobs, sizeof s.knobs);  // what the fuzzed user does

  std::vector<uint8_t> index(static_cast<size_t>(s.width * s.height));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      // Blocks two pixels wide that shift from row to row: x 3, y 2 gives (1 + 2) % 3 = 0, the
      // blue entry. The index and the 24-bit pixel come from the same value, so cell 0 and frame 1
      // show the same picture.
      uint8_t v = static_cast<uint8_t>((x / 2 + y) % 3);
      index[static_cast<size_t>(y * s.width + x)] = v;
      Append(out, kColours[v], 3);
    }
  for (int i = 0; i < s.framesStored; ++i) {
    // Cell 0 covers the whole picture. Later cells are 3x2 and vary with their number: cell 3
    // starts at column -1, row 1, has its own colours and transparency, and uses disposal 3.
    CellRecord c = i == 0 ? Cell(0, 0, s.width, s.height, 0, 0, 0)
                          : Cell(i % 3 - 1, i % 2, 3, 2, i % 2, i % 2, i % 4);
    auto record = EncodeCellRecord(c);
    Append(out, record.data(), record.size());
    if (i == 0) {
      Append(out, index.data(), index.size());
    } else {
      // Six values for a 3x2 cell. In a transparent cell the fourth is 3, one past the three
      // colours of its table.
      const uint8_t pixels[6] = {0, 1, 2, static_cast<uint8_t>(c.transparent ? 3 : 1), 2, 0};
      Append(out, pixels, 6);
    }
  }
  return out;
}

void StateSeeds() {
  StateSeed last;  // the next Add Motion completes the animation
  Save("state", "last-cell", StateFileBytes(last));
  StateSeed crop = last;
  crop.knobs[0] = 0x01 | 0x08;  // Auto-Crop, restore background
  // The fuzz target adds 1 to each of the first two, so 5 and 3 give a 6x4 host image, the same
  // size as frame 1.
  crop.knobs[1] = 5, crop.knobs[2] = 3, crop.knobs[3] = 0x80;  // frame 1's own pixels
  Save("state", "last-cell-autocrop", StateFileBytes(crop));
  StateSeed expand = last;
  expand.knobs[0] = 0x02 | 0x10;  // Expand & Store, long comment
  // A 3x3 image; the position bytes are read as signed, so 0xFE puts it at x -2, with y 3.
  expand.knobs[1] = 2, expand.knobs[2] = 2, expand.knobs[4] = 0xFE, expand.knobs[5] = 3;
  // Entry 2 of the target's colour limits, "16".
  expand.knobs[6] = 2;
  Save("state", "last-cell-expand", StateFileBytes(expand));
  StateSeed middle;
  // With two of four cells stored, one more append still leaves the animation incomplete, so no
  // GIF is due.
  middle.numFrames = 4, middle.framesStored = 2, middle.skip = 1;
  // A 10x8 image at x -3, larger than the 6x4 animation and starting left of it.
  middle.knobs[1] = 9, middle.knobs[2] = 7, middle.knobs[4] = 0xFD;
  Save("state", "middle", StateFileBytes(middle));
  StateSeed many;
  many.numFrames = 7, many.framesStored = 6, many.cycle = 0;
  // Selects a colour limit of "4" and the longest delay, "655350".
  many.knobs[6] = 1, many.knobs[7] = 2;
  Save("state", "six-of-seven", StateFileBytes(many));
  StateSeed palette;
  palette.numFrames = 3, palette.transIdx = 1, palette.sizeW = 4, palette.sizeH = 2;
  // A 9x9 host image, well above the 4x2 size set in the header.
  palette.knobs[1] = 8, palette.knobs[2] = 8;
  Save("state", "palette-size-limit", StateFileBytes(palette));
  StateSeed complete;
  // Both frames are already stored, so there is no place left for another cell.
  complete.framesStored = 2;
  Save("state", "complete", StateFileBytes(complete));
  StateSeed revision;
  revision.revision = 1;
  Save("state", "other-revision", StateFileBytes(revision));
  Bytes shortFile = StateFileBytes(last);
  // The cut keeps offsets 536..543, so the scripted user still acts on the seed's own choices.
  shortFile.resize(1000);
  Save("state", "shorter-than-header", shortFile);
  Bytes cut = StateFileBytes(middle);
  // The last cell ends in six pixel bytes, so the cut leaves its record whole and three of its
  // pixels.
  cut.resize(cut.size() - 3);
  Save("state", "cut-in-last-cell", cut);
  Bytes trailing = StateFileBytes(last);
  trailing.insert(trailing.end(), 700, 0x5A);
  Save("state", "trailing-bytes", trailing);
  StateSeed ownName = last;
  // The finished GIF would have to take the place of the state file it is made from.
  ownName.gifName = kStateFileName;
  Save("state", "gif-named-like-state", StateFileBytes(ownName));
}

// --- palettes and numbers ----------------------------------------------------

void PaletteSeeds() {
  // Writes the fields in the order the palette target parses them: field number, index low byte
  // first, name, number, palette bytes. The two newlines are the only separators, so neither text
  // may contain one.
  auto seed = [](uint8_t field, int index, const std::string& name, const std::string& number, size_t paletteBytes,
                 int colours) {
    Bytes out = {field, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    Append(out, reinterpret_cast<const uint8_t*>(name.data()), name.size());
    out.push_back('\n');
    Append(out, reinterpret_cast<const uint8_t*>(number.data()), number.size());
    out.push_back('\n');
    // Each group of four bytes is one entry, and the entries repeat after the given number of
    // colours. With 9 colours, byte 41 is in group 10, which repeats group 1, and gets 37 + 1 =
    // 38. Larger values wrap at 256.
    for (size_t i = 0; i < paletteBytes; ++i) out.push_back(static_cast<uint8_t>((i / 4 % colours) * 37 + i % 4));
    return out;
  };
  Save("palette", "sky", seed(0, 12, "sky", "1500", 800, 200));
  Save("palette", "one-colour", seed(1, 3, "one", "-1", 800, 1));
  // Only 123 bytes, so most entries must read as zero; the number has a leading space, which the
  // rule skips.
  Save("palette", "short-file", seed(2, 255, "short", " 7", 123, 9));
  // More bytes than the 200 entries need, and a number whose digits stop at the x, giving 199, the
  // top of its range.
  Save("palette", "long-file", seed(3, 199, "long", "199x", 1000, 50));
  Save("palette", "dot-dot", seed(4, 0, "..", "", 800, 5));
  Save("palette", "slash", seed(5, 0, "../PALETTE/sky", "-30", 800, 5));
  // The target can create a file of this name, yet loading it must be refused. The number is far
  // beyond 32 bits and must give no value.
  Save("palette", "backslash", seed(6, 0, "a\\b", "99999999999999", 800, 5));
  // A single space is not an empty field, so the blank value does not apply and the text is
  // invalid.
  Save("palette", "blank-number", seed(7, 0, "", " ", 0, 1));
}

// --- images ------------------------------------------------------------------

Bytes Png(int w, int h, int colorType, int depth, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands each finished piece to this callback, and the pointer it carries leads back to
  // the local buffer.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) { Append(*static_cast<Bytes*>(png_get_io_ptr(p)), data, n); },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, colours, 4);
    // Covers just the first two palette entries: the first is fully transparent, the second partly
    // so, and PNG treats the remaining ones as opaque.
    png_byte alpha[2] = {0, 200};
    png_set_tRNS(png, info, alpha, 2, nullptr);
  }
  png_write_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // Lets full-width rows be passed on each pass, with libpng picking the pixels that belong to it.
  // The rows must therefore be the same every time, which holds because their bytes depend on i
  // and y alone.
  png_set_interlace_handling(png);
  Bytes row(rowBytes);
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass)
    for (int y = 0; y < h; ++y) {
      for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>((i * 29 + static_cast<size_t>(y) * 53) & 0xFF);
      // At depth 8 each byte is one index, and the mask keeps it within the four palette entries.
      if (colorType == PNG_COLOR_TYPE_PALETTE)
        for (auto& b : row) b &= depth == 8 ? 0x03 : 0xFF;
      png_write_row(png, row.data());
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes Jpeg(int w, int h, bool grey, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error manager has to be in place before the compressor is created, since creation can
  // already report errors.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Needs the input colour space set above, and must precede the quality and progression calls,
  // whose settings it would otherwise reset.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 60, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  Bytes row(static_cast<size_t>(w * info.input_components));
  while (info.next_scanline < info.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + info.next_scanline * 11);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer pointer and size are final only after jpeg_finish_compress. The library allocated
  // the memory, and destroying the compressor does not release it, hence the separate free.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// The caller keeps header and byte count in step: 4x3 pixels of three bytes need 36. Passing fewer
// gives a truncated file.
Bytes Pnm(const std::string& header, size_t dataBytes) {
  Bytes out(header.begin(), header.end());
  for (size_t i = 0; i < dataBytes; ++i) out.push_back(static_cast<uint8_t>(i * 13));
  return out;
}

void ImageSeeds() {
  Save("images", "rgb.png", Png(5, 3, PNG_COLOR_TYPE_RGB, 8, false));
  Save("images", "rgba.png", Png(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
  Save("images", "palette.png", Png(7, 2, PNG_COLOR_TYPE_PALETTE, 8, false));
  Save("images", "grey16-interlaced.png", Png(9, 9, PNG_COLOR_TYPE_GRAY, 16, true));
  Save("images", "grey1.png", Png(10, 3, PNG_COLOR_TYPE_GRAY, 1, false));
  Save("images", "rgb.jpg", Jpeg(16, 8, false, false));
  // Neither side is a multiple of 8, so the blocks at the right and bottom edges are only partly
  // filled.
  Save("images", "grey-progressive.jpg", Jpeg(9, 17, true, true));
  Save("images", "rgb.ppm", Pnm("P6\n4 3\n255\n", 36));
  Save("images", "rgb16.ppm", Pnm("P6 2 2 65535\n", 24));
  Save("images", "comments.pgm", Pnm("P5\n# a comment\n3 2\n# another\n100\n", 6));
  // Both sides are at the permitted maximum, but their product is far above the target's pixel
  // limit, and only 12 data bytes follow.
  Save("images", "huge.ppm", Pnm("P6\n65535 65535\n255\n", 12));
  Save("images", "plain.ppm", Pnm("P3\n1 1\n255\n1 2 3\n", 0));
}

// --- GIF writer ----------------------------------------------------------------

void GifSeeds() {
  // The fixed start value makes the corpus the same on every run. The state carries over from one
  // length to the next, so a shorter seed is not the beginning of a longer one.
  uint32_t state = 12345;
  for (size_t length : {16u, 200u, 1500u, 6000u}) {
    Bytes out(length);
    for (auto& b : out) {
      state = state * 1103515245u + 12345u;
      b = static_cast<uint8_t>(state >> 16);
    }
    Save("gif", "random-" + std::to_string(length), out);
  }
  Save("gif", "zeros", Bytes(400, 0));
  Save("gif", "ones", Bytes(400, 0xFF));
}

}  // namespace

// Returns 2 on wrong usage. Seeds of the same name are replaced on a second run, and other files
// in the folders stay.
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  gOut = argv[1];
  StateSeeds();
  PaletteSeeds();
  ImageSeeds();
  GifSeeds();
  return 0;
}
