/*
 * Two steps turn a GIF file into what a viewer would show. DecodeGifFile reads the whole file
 * through giflib and copies each image's indices, colours and control data out of it;
 * CompositeFrames then paints those frames in order onto one RGBA screen and keeps a copy after
 * each. The result owns its data, so the giflib handle is closed before returning. A failed read
 * leaves ok false, with an error text and no frames.
 */
#include "tests/host/GifRead.h"

#include <gif_lib.h>

#include <cstring>

DecodedGif DecodeGifFile(const std::string& path) {
  DecodedGif result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    result.error = GifErrorString(error);
    return result;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    // Read Error before closing, because DGifCloseFile frees the structure that holds it.
    result.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return result;
  }
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    DecodedFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.pixels.assign(image.RasterBits, image.RasterBits + size_t(frame.width) * size_t(frame.height));
    // A frame's own map wins over the screen's; with neither, colors stays empty and
    // CompositeFrames paints every opaque index black.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    frame.localColorMap = image.ImageDesc.ColorMap != nullptr;
    if (map)
      for (int c = 0; c < map->ColorCount; ++c)
        frame.colors.insert(frame.colors.end(), {map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      frame.delay = gcb.DelayTime;
      frame.transparentIndex = gcb.TransparentColor;
      frame.disposal = gcb.DisposalMode;
    }
    // The loop count spans two neighbouring blocks, the name and then its data, so the last block
    // is never tried as a name. Data bytes 1, 44, 1 give 44 + 256 = 300.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& app = image.ExtensionBlocks[e];
      const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
      if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount >= 3)
        result.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
    }
    result.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  result.ok = true;
  return result;
}

std::vector<std::vector<uint8_t>> CompositeFrames(const DecodedGif& gif) {
  std::vector<std::vector<uint8_t>> shown;
  std::vector<uint8_t> screen(size_t(gif.width) * size_t(gif.height) * 4, 0);
  for (const DecodedFrame& frame : gif.frames) {
    // Taken before painting, since disposal 3 must put back what this frame covers.
    const std::vector<uint8_t> before = screen;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        int sx = frame.left + x, sy = frame.top + y;
        if (sx >= gif.width || sy >= gif.height) continue;
        int index = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)];
        // A transparentIndex of -1 matches nothing, as indices run from 0 to 255, so such a frame
        // is fully opaque.
        if (index == frame.transparentIndex) continue;
        uint8_t* p = screen.data() + (size_t(sy) * size_t(gif.width) + size_t(sx)) * 4;
        for (int c = 0; c < 3; ++c) p[c] = size_t(index) * 3 + 2 < frame.colors.size() ? frame.colors[size_t(index) * 3 + size_t(c)] : 0;
        p[3] = 255;
      }
    shown.push_back(screen);
    if (frame.disposal == 2 || frame.disposal == 3)
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
          int sx = frame.left + x, sy = frame.top + y;
          if (sx >= gif.width || sy >= gif.height) continue;
          size_t i = (size_t(sy) * size_t(gif.width) + size_t(sx)) * 4;
          for (int c = 0; c < 4; ++c) screen[i + size_t(c)] = frame.disposal == 2 ? 0 : before[i + size_t(c)];
        }
  }
  return shown;
}
