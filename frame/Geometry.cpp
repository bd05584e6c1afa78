// Row order, byte order, rectangular crops and the size clip.
#include "frame/Geometry.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> FlipRows24(const uint8_t* pixels, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  const size_t row = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> out(row * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(out.data() + row * static_cast<size_t>(y), pixels + row * static_cast<size_t>(h - 1 - y), row);
  return out;
}

void swapRgb24(uint8_t* pixels, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < n; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
}

// Both crops copy whole row segments; `bpp` is the bytes per pixel.
static std::vector<uint8_t> CropRows(const uint8_t* pixels, int stride, int x0, int y0, int x1, int y1, size_t bpp) {
  if (x1 < x0 || y1 < y0) return {};
  const size_t cw = static_cast<size_t>(x1 - x0 + 1) * bpp;
  const size_t ch = static_cast<size_t>(y1 - y0 + 1);
  std::vector<uint8_t> out(cw * ch);
  for (size_t j = 0; j < ch; ++j) {
    const size_t src = ((static_cast<size_t>(y0) + j) * static_cast<size_t>(stride) + static_cast<size_t>(x0)) * bpp;
    std::memcpy(out.data() + j * cw, pixels + src, cw);
  }
  return out;
}

std::vector<uint8_t> CropImage24(const uint8_t* pixels, int stride, int x0, int y0, int x1, int y1) {
  return CropRows(pixels, stride, x0, y0, x1, y1, 3);
}

std::vector<uint8_t> CropImage8(const uint8_t* pixels, int stride, int x0, int y0, int x1, int y1) {
  return CropRows(pixels, stride, x0, y0, x1, y1, 1);
}

// The copy is made whenever a limit is set, even when it keeps the whole cell,
// so the caller always owns a buffer of exactly the new size.
static void ClipTo(std::vector<uint8_t>& cell, int& w, int& h, int newW, int newH) {
  cell = CropImage24(cell.data(), w, 0, 0, newW - 1, newH - 1);
  w = newW;
  h = newH;
}

void SizeClipStill(std::vector<uint8_t>& cell, int& w, int& h, int sizeW, int sizeH) {
  if (sizeW == 0 && sizeH == 0) return;
  ClipTo(cell, w, h, sizeW != 0 ? sizeW : w, sizeH != 0 ? sizeH : h);
}

void SizeClipMotion(std::vector<uint8_t>& cell, int& w, int& h, int sizeW, int sizeH) {
  if (sizeW == 0 && sizeH == 0) return;
  ClipTo(cell, w, h, sizeW != 0 ? std::min(w, sizeW) : w, sizeH != 0 ? std::min(h, sizeH) : h);
}
