/*
 * Writes RGBA pixels as an 8-bit PNG through libpng, with neither filtering nor compression. A
 * libpng failure reaches OnPngError, which saves the message and jumps back to the setjmp in
 * WriteFramePng, where the writer is freed and the error returned. FileCloser closes an opened
 * file on each way out.
 */
#include "gimp/FramePng.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Must not return: libpng expects its error handler to leave by a jump. The message lands in the
// string given to png_create_write_struct.
void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool WriteFramePng(const std::string& path, int32_t width, int32_t height, const RgbaTopDown& rgba, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = path + ": the frame cannot be written";
    return false;
  }
  std::string pngError;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "the frame's PNG writer cannot start";
    return false;
  }
  // Built before setjmp, so that a jump back cannot skip the vector's destructor.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": the frame cannot be written (" + pngError + ")";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_NO_COMPRESSION);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes still buffered may fail only here, as on a full disk; FileCloser drops what fclose
  // returns.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    error = path + ": the frame cannot be written";
    return false;
  }
  return true;
}
