// Reading the image files that the host works on: PNG, JPEG and binary PPM/PGM.
// Every reader delivers the host's own layout: blue, green, red, rows of
// 3 * width bytes, bottom row first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostPicture.h"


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

constexpr int32_t kMaxImageSide = 65535;  // a GIF stores sides in 16 bits
constexpr const char* kFormatsRead = "PNG, JPEG, binary PPM (P6) and PGM (P5)";

// The AGIF_MAX_PIXELS setting (environment), or 2^27 when unset or not a positive number.
uint64_t MaxPixelsSetting();

// Reads `path` into `picture`. On failure returns false and sets `error` to a
// sentence that names the file and what is wrong with it.
bool ReadImageFile(const std::string& path, const ImageReadOptions& options, HostPicture& picture, std::string& error);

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
