// Reading the image files that the host works on: PNG, JPEG and binary PPM/PGM.
// Every reader delivers the host's own layout, BgrBottomUp
// (host/call/PixelBuffers.h): blue, green, red, rows of 3 * width bytes,
// bottom row first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/call/HostPicture.h"


struct ImageReadOptions {
  uint8_t transparentColor[3] = {255, 0, 255};  // red, green, blue: given to pixels with alpha < 128
  uint64_t maxPixels = uint64_t(1) << 27;
  bool headerOnly = false;  // stop after the size is known and checked (no pixels)
  // Only pixels with alpha below 128 are transparent: when an opaque pixel has
  // `transparentColor`, another colour that the picture does not use is chosen
  // (unset: every pixel of `transparentColor` is transparent, as the user named it).
  bool onlyAlphaIsTransparent = false;
};

enum ImageFormat { IMAGE_UNKNOWN, IMAGE_PNG, IMAGE_JPEG, IMAGE_PNM, IMAGE_PNM_OTHER };

constexpr int32_t kMaxImageSide = 65535;  // a GIF stores sides in 16 bits (the plug-ins' kMaxSide)
constexpr const char* kFormatsRead = "PNG, JPEG, binary PPM (P6) and PGM (P5)";

// The AGIF_MAX_PIXELS setting (environment), or 2^27 when unset or not a positive number.
uint64_t MaxPixelsSetting();

// Reads `path` into `picture`. On failure returns false and sets `error` to a
// sentence that names the file and what is wrong with it.
bool ReadImageFile(const std::string& path, const ImageReadOptions& options, HostPicture& picture, std::string& error);

// Opens `path` for reading when it is a plain file (or a link to one); else
// nullptr with `error` naming the file. A FIFO, a terminal or another device
// is refused without waiting on it.
std::FILE* OpenImageFile(const std::string& path, std::string& error);

// What the first bytes of a file say it is.
ImageFormat SniffImageFormat(const uint8_t* bytes, size_t count);

// The size check every reader makes before it allocates the pixels: both sides
// 1..65535 and no more than `maxPixels` pixels. Returns false with `error` set.
bool CheckImageSize(const std::string& path, uint64_t width, uint64_t height, uint64_t maxPixels, std::string& error);

// The readers. `file` is positioned at the start; `path` only names the file in errors.
bool ReadPngFile(std::FILE* file, const std::string& path, const ImageReadOptions& options, HostPicture& picture,
                 std::string& error);
bool ReadJpegFile(std::FILE* file, const std::string& path, const ImageReadOptions& options, HostPicture& picture,
                  std::string& error);
bool ReadPnmFile(std::FILE* file, const std::string& path, const ImageReadOptions& options, HostPicture& picture,
                 std::string& error);

// A PNG read a row at a time, top row first, in the layout ReadPngFile reads
// it before it makes holes: blue, green, red, and alpha when the file has any.
struct PngRowReader;
struct PngRowReaderDeleter {
  void operator()(PngRowReader* rows) const;
};
using PngRows = std::unique_ptr<PngRowReader, PngRowReaderDeleter>;

// Null when `path` is not a PNG within `maxPixels` pixels that comes a row at
// a time (an interlaced one comes only whole), or cannot be read.
PngRows OpenPngRows(const std::string& path, uint64_t maxPixels);
int32_t PngRowsWidth(const PngRowReader& rows);
int32_t PngRowsHeight(const PngRowReader& rows);
int PngRowsChannels(const PngRowReader& rows);  // 3 or 4
// The next row, PngRowsWidth * PngRowsChannels bytes; false past the last
// row or when the file is damaged.
bool ReadPngRow(PngRowReader& rows, uint8_t* row);
