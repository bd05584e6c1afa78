// Pixel moves that do not change colours: row order, byte order, crops, pasting a
// cell onto the first frame and trimming a cell's unchanged border.
//
// 24-bit images are w * h * 3 bytes, rows back to back, pixel (x, y) at 3 * (y * w + x).
// Cells are blue, green, red, top row first; firstFrame24 is red, green, blue.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/ColorTable.h"
#include "frame/Rect.h"

// A copy whose row y is row h - 1 - y of the input.
std::vector<uint8_t> FlipRows24(const uint8_t* pixels, int w, int h);

// Exchanges bytes 0 and 2 of every pixel, in place.
void swapRgb24(uint8_t* pixels, int w, int h);

// Rows y0..y1 and columns x0..x1 (both ends included) of a source whose width is
// `stride` pixels. The caller keeps the rectangle inside the source.
std::vector<uint8_t> CropImage24(const uint8_t* pixels, int stride, int x0, int y0, int x1, int y1);
std::vector<uint8_t> CropImage8(const uint8_t* pixels, int stride, int x0, int y0, int x1, int y1);

// The size limit of an animation. Add Still takes sizeW/sizeH as they are (the
// action has checked them), Add Motion takes the smaller of them and the cell.
// When either limit is set the cell is replaced by a fresh copy of its top-left
// part and w, h become the clipped size; with both 0 nothing changes.
void SizeClipStill(std::vector<uint8_t>& cell, int& w, int& h, int sizeW, int sizeH);
void SizeClipMotion(std::vector<uint8_t>& cell, int& w, int& h, int sizeW, int sizeH);

// An image of the screen's size in cell byte order: the first frame with the
// cell pasted at its place; cell pixels off the screen are dropped.
std::vector<uint8_t> ExpandOntoScreen(const uint8_t* firstFrame24, Screen screen, const uint8_t* cell,
                                      const Rect& place);

// A stored cell's rectangle as its record gives it, and its disposal method.
struct CellPlace {
  Rect rect;
  int disposal = 0;
};

// The rectangle in which the picture a viewer shows after `cells` (every
// stored cell, frame 1 first) can differ from frame 1, cut to the screen:
// empty after frame 1; each later cell with disposal 0, 1 or 2 adds its
// rectangle, disposal 3 adds nothing.
Rect RepaintRect(const std::vector<CellPlace>& cells, Screen screen);

// Trims the border columns and rows of a full-screen cell that show the same
// colours as the first frame. Each side is scanned over the whole cell as handed
// in; a line with no pixel on the screen is trimmed and ends that side's scan.
// `reservedIndex` is the index that marks transparent pixels of a cell that kept
// its exact colours (it never matches), or -1.
// The kept rectangle then grows to hold `repaint` (screen coordinates, see
// RepaintRect) as far as the cell reaches: the viewer's picture there may not be
// frame 1's, so the cell must paint it again. A cell with no pixel on the screen
// keeps nothing. On return `cell` is the kept place and pixels8 its cropped
// copy, or pixels8 is empty when nothing is left (then cell.w or cell.h is 0
// or less).
void AutoCropCell(const uint8_t* firstFrame24, Screen screen, Rect& cell, std::vector<uint8_t>& pixels8,
                  const ColorTable& colorTable, int reservedIndex, const Rect& repaint);
