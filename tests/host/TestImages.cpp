/*
 * Builds PNG, JPEG and PPM files in memory, along with raw RGB samples and host pictures for tests
 * to compare against. The encoders return the file's bytes, and WriteFile puts such bytes on disk.
 * RgbWithBox yields top-first RGB rows, which EncodeJpeg with three components and EncodePpm take
 * as they are. PictureOf and ColorAt share one pixel formula, so a change to the layout must be
 * made in both.
 */
#include "tests/host/TestImages.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>

namespace {

// libpng hands over the file in pieces; appending each to the vector registered by
// png_set_write_fn keeps them in file order.
void PngWriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const PngLayout& layout) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test image");
  }
  png_set_write_fn(png, &out, PngWriteBytes, PngFlush);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // An incomplete triple at the end is dropped: 7 bytes give 2 entries.
  for (size_t i = 0; i + 2 < layout.palette.size(); i += 3)
    palette.push_back(png_color{layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  std::vector<uint8_t> alpha = layout.paletteAlpha;
  if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
  // Writes the chunks that precede the image data, so the palette and its alpha must be set by
  // now.
  png_write_info(png, info);
  if (layout.bitDepth < 8) png_set_packing(png);
  int channels = layout.colorType == 0 || layout.colorType == 3 ? 1 : layout.colorType == 4 ? 2 : layout.colorType == 2 ? 3 : 4;
  size_t bytesPerSample = layout.bitDepth == 16 ? 2 : 1;
  // Unpacked size of a row: 5 pixels take 5 bytes at depth 4 with a palette, 30 as 16-bit RGB.
  // `samples` must hold `height` such rows.
  size_t stride = size_t(layout.width) * channels * bytesPerSample;
  // A copy, because libpng's row pointers are not const.
  std::vector<uint8_t> samples = layout.samples;
  std::vector<png_bytep> rows(size_t(layout.height));
  for (int y = 0; y < layout.height; ++y) rows[size_t(y)] = samples.data() + stride * size_t(y);
  // Takes the whole image at once, so libpng can make the Adam7 passes over the rows itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                int quality, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // Set before the compressor is created, since creation can already report errors. The standard
  // handler ends the process on a fatal error.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from null and 0, libjpeg allocates the buffer itself, and the caller must free it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Reads in_color_space, and would overwrite quality and progression if called after them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * size_t(width * components));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // buffer and size are final only once compression has finished.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<uint8_t> RgbWithBox(int width, int height, const uint8_t background[3], int x0, int y0, int x1, int y1,
                                const uint8_t box[3]) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // With x0 equal to x1 nothing is inside; parts of the box beyond the image are ignored.
      bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      for (int c = 0; c < 3; ++c) rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = inside ? box[c] : background[c];
    }
  return rgb;
}

std::string EncodePpm(int width, int height, const std::vector<uint8_t>& rgb) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  out.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
  return out;
}

HostPicture PictureOf(int width, int height, const std::function<uint32_t(int x, int y)>& color) {
  HostPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = color(x, y);
      // Rows are flipped and unpadded: at height 4, y = 0 lands in row 3. 0x112233 is stored as 33
      // 22 11.
      uint8_t* p = picture.pixels.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  return picture;
}

// Undoes PictureOf's flip and byte order; x and y must lie within the picture.
uint32_t ColorAt(const HostPicture& picture, int x, int y) {
  const uint8_t* p = picture.pixels.data() + (size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
