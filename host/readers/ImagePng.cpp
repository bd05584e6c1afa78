// PNG through libpng's classic interface. Any depth and colour type becomes
// 8-bit blue, green, red; alpha below 128 becomes the transparent colour.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "host/call/PixelBits.h"
#include "host/readers/ImageFile.h"
#include "host/readers/TransparentColor.h"

namespace {

// Everything that must survive a longjmp lives here, outside the frame that
// calls setjmp, so no destructor is skipped and no local needs `volatile`.
struct PngRead {
  std::jmp_buf jump;
  char message[200];
  std::vector<uint8_t> pixels;  // blue, green, red (and alpha, until packed)
  std::vector<png_bytep> rows;
  std::vector<uint8_t> row;     // a row with alpha, read one at a time
  bool packed = false;          // `pixels` holds 3 bytes a pixel and `transparent` the alpha
  PixelBits transparent;        // alpha below 128, a bit a pixel from the top row
};

void PngFail(png_structp png, png_const_charp text) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", text);
  std::longjmp(read->jump, 1);
}

void PngWarn(png_structp, png_const_charp) {}  // ancillary-chunk complaints are not the user's business

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads the IHDR size ourselves, so that a hostile header is refused with our
// own message before libpng allocates anything for it.
bool PeekPngSize(std::FILE* file, const std::string& path, uint32_t& width, uint32_t& height, std::string& error) {
  uint8_t head[24];
  size_t got = std::fread(head, 1, sizeof head, file);
  std::fseek(file, 0, SEEK_SET);
  if (got < sizeof head) {
    error = path + ": truncated PNG file (it ends inside the header)";
    return false;
  }
  if (std::memcmp(head + 12, "IHDR", 4) != 0) {
    error = path + ": damaged PNG file (the first chunk is not IHDR)";
    return false;
  }
  width = BigEndian32(head + 16);
  height = BigEndian32(head + 20);
  return true;
}

// Reads the header and asks libpng for 8-bit blue, green, red (and alpha when
// the file has any), all passes of an interlaced file at once; returns the
// channels, 3 or 4. Errors longjmp.
int SetUpTransforms(png_structp png, png_infop info, uint32_t width, uint32_t height) {
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height) png_error(png, "IHDR changed");
  int bitDepth = png_get_bit_depth(png, info);
  int colorType = png_get_color_type(png, info);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4)) png_error(png, "unexpected pixel layout");
  return channels;
}

// Returns the number of channels read (3 or 4), or 0 with read.message set.
int DecodePng(std::FILE* file, const ImageReadOptions& options, uint32_t width, uint32_t height, PngRead& read) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngFail, PngWarn);
  if (png == nullptr) {
    std::snprintf(read.message, sizeof read.message, "out of memory");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(read.message, sizeof read.message, "out of memory");
    return 0;
  }
  if (setjmp(read.jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_init_io(png, file);
  const int channels = SetUpTransforms(png, info, width, height);
  if (options.headerOnly) {
    png_destroy_read_struct(&png, &info, nullptr);
    return channels;
  }
  // Rows are laid out bottom row first, as the host keeps them. An image with
  // alpha comes a row at a time into 3 bytes a pixel and a bit of alpha;
  // an interlaced one is read whole at 4 bytes a pixel and packed afterwards.
  const bool byRows = channels == 4 && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
  const size_t stride = size_t(width) * size_t(byRows ? 3 : channels);
  try {
    read.pixels.resize(stride * height);
    if (byRows) {
      read.row.resize(size_t(width) * 4);
      read.transparent = ClearBits(size_t(width) * height);
    } else {
      read.rows.resize(height);
    }
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw;
  }
  if (byRows) {
    for (uint32_t y = 0; y < height; ++y) {
      png_read_row(png, read.row.data(), nullptr);
      uint8_t* out = read.pixels.data() + stride * (height - 1 - y);
      const size_t first = size_t(y) * width;
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* in = read.row.data() + 4 * size_t(x);
        std::copy_n(in, 3, out + 3 * size_t(x));
        if (in[3] < 128) SetBit(read.transparent, first + x);
      }
    }
    read.packed = true;
  } else {
    for (uint32_t y = 0; y < height; ++y) read.rows[y] = read.pixels.data() + stride * (height - 1 - y);
    png_read_image(png, read.rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return channels;
}

// An image with alpha read whole: packed to 3 bytes a pixel in place (from
// the first byte on, so no pixel is written over before it is read), its
// alpha kept as bits.
void Pack(PngRead& read, uint32_t width, uint32_t height) {
  uint8_t* p = read.pixels.data();
  read.transparent = ClearBits(size_t(width) * height);
  for (size_t row = 0; row < height; ++row)  // bottom row first
    for (size_t x = 0; x < width; ++x) {
      const size_t i = row * width + x, y = height - 1 - row;
      const uint8_t* in = p + 4 * i;
      if (in[3] < 128) SetBit(read.transparent, y * width + x);
      uint8_t* out = p + 3 * i;
      const uint8_t b = in[0], g = in[1], r = in[2];
      out[0] = b;
      out[1] = g;
      out[2] = r;
    }
  read.pixels.resize(size_t(width) * height * 3);  // keeps the capacity: no second copy of a large image
  read.packed = true;
}

}  // namespace

bool ReadPngFile(std::FILE* file, const std::string& path, const ImageReadOptions& options, HostPicture& picture,
                 std::string& error) {
  uint32_t width = 0, height = 0;
  if (!PeekPngSize(file, path, width, height, error)) return false;
  if (!CheckImageSize(path, width, height, options.maxPixels, error)) return false;
  PngRead read{};
  int channels = DecodePng(file, options, width, height, read);
  if (channels == 0) {
    error = path + ": unreadable PNG file (" + read.message + ")";
    return false;
  }
  picture.width = int32_t(width);
  picture.height = int32_t(height);
  if (options.headerOnly) return true;
  if (channels == 4) {
    // GIF transparency is one bit: mostly transparent pixels take the
    // transparent colour, the others keep their colour as it is.
    if (!read.packed) Pack(read, width, height);
    uint8_t* p = read.pixels.data();
    uint8_t hole[3] = {options.transparentColor[0], options.transparentColor[1], options.transparentColor[2]};
    // Only a colour that no opaque pixel has (the set is made only for the
    // rare picture that has the one asked for).
    auto eachOpaque = [&](auto&& visit) {
      for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = p + (height - 1 - y) * size_t(width) * 3;
        for (size_t x = 0; x < width; ++x)
          if (!BitAt(read.transparent, y * width + x) && !visit(row + 3 * x)) return;
      }
    };
    if (options.onlyAlphaIsTransparent) {
      bool used = false;
      eachOpaque([&](const uint8_t* bgr) {
        used = bgr[2] == hole[0] && bgr[1] == hole[1] && bgr[0] == hole[2];
        return !used;
      });
      if (used) {
        ColorSet colors;
        eachOpaque([&](const uint8_t* bgr) {
          AddColor(colors, bgr[2], bgr[1], bgr[0]);
          return true;
        });
        NearestUnusedColor(colors, hole);
      }
    }
    for (int i = 0; i < 3; ++i) picture.transparentColor[i] = hole[i];
    for (size_t y = 0; y < height; ++y) {
      uint8_t* row = p + (height - 1 - y) * size_t(width) * 3;
      for (size_t x = 0; x < width; ++x)
        if (BitAt(read.transparent, y * width + x)) {
          picture.hasHoles = true;
          row[3 * x] = hole[2];
          row[3 * x + 1] = hole[1];
          row[3 * x + 2] = hole[0];
        }
    }
  }
  picture.pixels = std::move(read.pixels);
  return true;
}

// The row reader keeps its own file and libpng's structures; a libpng error
// while a row is read longjmps back into ReadPngRow.
struct PngRowReader {
  std::jmp_buf jump;
  char message[200] = {};
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  int32_t width = 0, height = 0;
  int channels = 0;
  int32_t rowsRead = 0;
};

void PngRowReaderDeleter::operator()(PngRowReader* rows) const {
  if (rows->png != nullptr) png_destroy_read_struct(&rows->png, rows->info ? &rows->info : nullptr, nullptr);
  if (rows->file != nullptr) std::fclose(rows->file);
  delete rows;
}

namespace {

void PngRowsFail(png_structp png, png_const_charp text) {
  auto* rows = static_cast<PngRowReader*>(png_get_error_ptr(png));
  std::snprintf(rows->message, sizeof rows->message, "%s", text);
  std::longjmp(rows->jump, 1);
}

// Opens the file and reads its header; false when it is not a PNG within
// `maxPixels` that libpng can give a row at a time.
bool StartPngRows(PngRowReader& rows, const std::string& path, uint64_t maxPixels) {
  std::string error;
  rows.file = OpenImageFile(path, error);
  if (rows.file == nullptr) return false;
  uint8_t magic[8] = {};
  if (std::fread(magic, 1, sizeof magic, rows.file) != sizeof magic || SniffImageFormat(magic, 8) != IMAGE_PNG ||
      std::fseek(rows.file, 0, SEEK_SET) != 0)
    return false;
  uint32_t width = 0, height = 0;
  if (!PeekPngSize(rows.file, path, width, height, error) || !CheckImageSize(path, width, height, maxPixels, error))
    return false;
  rows.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &rows, PngRowsFail, PngWarn);
  if (rows.png == nullptr) return false;
  rows.info = png_create_info_struct(rows.png);
  if (rows.info == nullptr) return false;
  if (setjmp(rows.jump)) return false;
  png_init_io(rows.png, rows.file);
  rows.channels = SetUpTransforms(rows.png, rows.info, width, height);
  if (png_get_interlace_type(rows.png, rows.info) != PNG_INTERLACE_NONE) return false;
  rows.width = int32_t(width);
  rows.height = int32_t(height);
  return true;
}

}  // namespace

PngRows OpenPngRows(const std::string& path, uint64_t maxPixels) {
  PngRows rows(new PngRowReader);
  if (!StartPngRows(*rows, path, maxPixels)) return nullptr;
  return rows;
}

int32_t PngRowsWidth(const PngRowReader& rows) { return rows.width; }
int32_t PngRowsHeight(const PngRowReader& rows) { return rows.height; }
int PngRowsChannels(const PngRowReader& rows) { return rows.channels; }

bool ReadPngRow(PngRowReader& rows, uint8_t* row) {
  if (rows.rowsRead >= rows.height) return false;
  if (setjmp(rows.jump)) return false;
  png_read_row(rows.png, row, nullptr);
  ++rows.rowsRead;
  return true;
}
