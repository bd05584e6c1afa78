// Binary PPM (P6) and PGM (P5): a text header, then the samples, one or two
// bytes each (big-endian above a maxval of 255), scaled to 0..255.
#include <sys/stat.h>

#include <cctype>

#include "host/readers/ImageFile.h"

namespace {

// Skips white space and "#" comments between header fields.
void SkipSeparators(std::FILE* file) {
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '#') {
      while ((c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
      }
    } else if (!std::isspace(c)) {
      std::ungetc(c, file);
      return;
    }
  }
}

// A header number: decimal digits only, refused above 2^32 long before it could overflow.
bool ReadHeaderNumber(std::FILE* file, uint64_t& value) {
  SkipSeparators(file);
  value = 0;
  int digits = 0, c;
  while ((c = std::fgetc(file)) != EOF && std::isdigit(c)) {
    value = value * 10 + uint64_t(c - '0');
    if (++digits > 10) return false;
  }
  if (c != EOF) std::ungetc(c, file);
  return digits > 0;
}

}  // namespace

bool ReadPnmFile(std::FILE* file, const std::string& path, const ImageReadOptions& options, HostPicture& picture,
                 std::string& error) {
  char magic[2];
  if (std::fread(magic, 1, 2, file) != 2 || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '6')) {
    error = path + ": not a binary PPM or PGM file";
    return false;
  }
  const int channels = magic[1] == '6' ? 3 : 1;
  uint64_t width = 0, height = 0, maxval = 0;
  if (!ReadHeaderNumber(file, width) || !ReadHeaderNumber(file, height) || !ReadHeaderNumber(file, maxval)) {
    error = path + ": damaged " + (channels == 3 ? "PPM" : "PGM") + " header (width, height and maxval expected)";
    return false;
  }
  // Exactly one white-space character separates the header from the samples.
  int separator = std::fgetc(file);
  if (separator == EOF || !std::isspace(separator)) {
    error = path + ": damaged " + std::string(channels == 3 ? "PPM" : "PGM") + " header (no white space after maxval)";
    return false;
  }
  if (maxval == 0 || maxval > 65535) {
    error = path + ": maxval " + std::to_string(maxval) + " is outside 1..65535";
    return false;
  }
  if (!CheckImageSize(path, width, height, options.maxPixels, error)) return false;
  picture.width = int32_t(width);
  picture.height = int32_t(height);
  if (options.headerOnly) return true;

  const size_t sampleBytes = maxval > 255 ? 2 : 1;
  const size_t rowSamples = size_t(width) * size_t(channels);
  // A file too short for its samples is refused before the pixels are
  // allocated, so a few bytes cannot claim the memory of a large image.
  struct stat info {};
  const long here = std::ftell(file);
  if (here >= 0 && fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
    const uint64_t available = info.st_size > here ? uint64_t(info.st_size - here) : 0;
    const uint64_t rowBytes = uint64_t(rowSamples) * sampleBytes;
    if (available < rowBytes * height) {
      error = path + ": truncated " + std::string(channels == 3 ? "PPM" : "PGM") + " file (the data ends in row " +
              std::to_string(available / rowBytes + 1) + " of " + std::to_string(height) + ")";
      return false;
    }
  }
  std::vector<uint8_t> row(rowSamples * sampleBytes);
  // A table maps every sample value to 0..255, rounded to the nearest.
  std::vector<uint8_t> scale(size_t(maxval) + 1);
  for (uint64_t v = 0; v <= maxval; ++v) scale[v] = uint8_t((v * 255 + maxval / 2) / maxval);
  picture.pixels.resize(size_t(width) * size_t(height) * 3);
  for (uint64_t y = 0; y < height; ++y) {
    if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
      error = path + ": truncated " + std::string(channels == 3 ? "PPM" : "PGM") + " file (the data ends in row " +
              std::to_string(y + 1) + " of " + std::to_string(height) + ")";
      return false;
    }
    uint8_t* out = picture.pixels.data() + size_t(height - 1 - y) * size_t(width) * 3;
    for (size_t i = 0; i < rowSamples; ++i) {
      uint64_t v = sampleBytes == 2 ? (uint64_t(row[2 * i]) << 8) | row[2 * i + 1] : row[i];
      uint8_t s = v > maxval ? 255 : scale[v];
      if (channels == 1) {
        out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = s;
      } else {
        out[(i / 3) * 3 + (2 - i % 3)] = s;  // red, green, blue in the file; blue first here
      }
    }
  }
  return true;
}
