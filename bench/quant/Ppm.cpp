/*
 * Reads and writes binary PPM images with 8-bit channels. The reader takes the header number by
 * number, checks it before sizing the buffer, then reads the pixels in one block. Failures come
 * back as text, and an empty string means success; a failed read may leave the image partly
 * filled.
 */
#include "bench/quant/Ppm.h"

#include <cctype>
#include <fstream>

namespace {

// Skips blanks and # comments, then reads a decimal number; -1 when there is none.
long ReadHeaderNumber(std::istream& in) {
  int c = in.get();
  while (c != EOF && (std::isspace(c) || c == '#')) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = in.get();
    }
    c = in.get();
  }
  if (c == EOF || !std::isdigit(c)) return -1;
  long value = 0;
  // The limit stops at nine digits, so the value stays below 1000000000 and fits a 32-bit long.
  while (c != EOF && std::isdigit(c) && value < 100000000) {
    value = value * 10 + (c - '0');
    c = in.get();
  }
  return value;  // the one blank after the number has been consumed
}

}  // namespace

std::string ReadPpm(const std::string& path, PpmImage& image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open " + path;
  char magic[2] = {0, 0};
  in.read(magic, 2);
  if (magic[0] != 'P' || magic[1] != '6') return path + " is not a binary PPM (P6)";
  // The declarators are evaluated left to right, which matches the header's order of width, height
  // and maxval.
  const long width = ReadHeaderNumber(in), height = ReadHeaderNumber(in), maxval = ReadHeaderNumber(in);
  if (width < 1 || height < 1 || width > 65535 || height > 65535) return path + ": bad size";
  if (maxval != 255) return path + ": maxval " + std::to_string(maxval) + ", only 255 is read";
  image.width = int(width);
  image.height = int(height);
  image.rgb.resize(size_t(width) * size_t(height) * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
  if (size_t(in.gcount()) != image.rgb.size()) return path + ": pixel data is short";
  return {};
}

std::string WritePpm(const std::string& path, const PpmImage& image) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return "cannot create " + path;
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
  // Flushing here brings out write errors that the destructor would swallow.
  if (!out.flush()) return "cannot write " + path;
  return {};
}
