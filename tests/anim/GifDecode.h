// Reads a GIF back with giflib and composes its frames as a viewer would.
#pragma once

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

// A composed pixel that no frame has painted (or that a disposal cleared).
constexpr uint32_t kNoPixel = 0xFF000000u;

struct DecodedFrame {
  int x = 0, y = 0, w = 0, h = 0;
  int delay = 0;  // hundredths
  int disposal = 0;
  int transIdx = -1;
  bool localTable = false;
  int tableSize = 0;
  std::vector<uint8_t> indices;
  std::vector<std::string> comments;  // comment extensions just before the frame
};

// Entry k of composed is the screen while entry k of frames is showing, so the two lists have the
// same length. When ok is false only error is filled in and both lists are empty.
struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0, background = 0, globalTableSize = 0;
  // A count read from the file is 0 to 65535, so a negative value cannot be mistaken for one.
  int loopCount = -2;  // -2: no looping block
  std::vector<DecodedFrame> frames;
  std::vector<std::vector<uint32_t>> composed;  // 0xRRGGBB per screen pixel after each frame
};

inline DecodedGif DecodeGif(const std::string& path) {
  DecodedGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    out.error = GifErrorString(error);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    out.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.background = gif->SBackGroundColor;
  out.globalTableSize = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
  // One canvas is carried from frame to frame, because a frame may paint only part of the screen
  // and leave the rest as its predecessors left it.
  std::vector<uint32_t> canvas(static_cast<size_t>(out.width * out.height), kNoPixel);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    DecodedFrame f;
    f.x = image.ImageDesc.Left;
    f.y = image.ImageDesc.Top;
    f.w = image.ImageDesc.Width;
    f.h = image.ImageDesc.Height;
    f.localTable = image.ImageDesc.ColorMap != nullptr;
    const ColorMapObject* map = f.localTable ? image.ImageDesc.ColorMap : gif->SColorMap;
    f.tableSize = map ? map->ColorCount : 0;
    f.indices.assign(image.RasterBits, image.RasterBits + f.w * f.h);
    GraphicsControlBlock gcb;
    // A frame without a graphics control block keeps the defaults: no delay, disposal 0 and no
    // transparent index.
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.delay = gcb.DelayTime;
      f.disposal = gcb.DisposalMode;
      f.transIdx = gcb.TransparentColor;
    }
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == COMMENT_EXT_FUNC_CODE) {
        f.comments.emplace_back(reinterpret_cast<const char*>(b.Bytes), static_cast<size_t>(b.ByteCount));
      } else if (b.Function == CONTINUE_EXT_FUNC_CODE && e > 0 && !f.comments.empty() &&
                 image.ExtensionBlocks[e - 1].Function != APPLICATION_EXT_FUNC_CODE) {
        // A long comment is stored as several sub-blocks, which giflib hands over as continuation
        // blocks; they are joined to the comment they extend. One directly after an application
        // block is that block's data.
        f.comments.back().append(reinterpret_cast<const char*>(b.Bytes), static_cast<size_t>(b.ByteCount));
      } else if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 && memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 &&
                 e + 1 < image.ExtensionBlockCount && image.ExtensionBlocks[e + 1].ByteCount >= 3) {
        const uint8_t* d = image.ExtensionBlocks[e + 1].Bytes;
        // The count is stored low byte first after a one-byte sub-block id: bytes 1, 2, 1 give 2 +
        // 256 = 258.
        out.loopCount = d[1] | (d[2] << 8);
      }
    }
    // Copied before the frame paints, since restore-to-previous must bring back this state.
    std::vector<uint32_t> before = canvas;
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x) {
        int v = f.indices[static_cast<size_t>(y * f.w + x)];
        // A skipped pixel leaves whatever the canvas already shows there.
        if (v == f.transIdx || map == nullptr || v >= map->ColorCount) continue;
        int sx = f.x + x, sy = f.y + y;
        if (sx >= out.width || sy >= out.height) continue;
        const GifColorType& c = map->Colors[v];
        canvas[static_cast<size_t>(sy * out.width + sx)] =
            (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
      }
    // Taken before the disposal is applied: disposal changes only what the next frame is painted
    // on.
    out.composed.push_back(canvas);
    if (f.disposal == DISPOSE_BACKGROUND) {
      // The cleared area becomes kNoPixel, not the background colour, so a test can tell cleared
      // from painted.
      for (int y = f.y; y < f.y + f.h && y < out.height; ++y)
        for (int x = f.x; x < f.x + f.w && x < out.width; ++x) canvas[static_cast<size_t>(y * out.width + x)] = kNoPixel;
    } else if (f.disposal == DISPOSE_PREVIOUS) {
      canvas = before;
    }
    out.frames.push_back(std::move(f));
  }
  DGifCloseFile(gif, &error);
  out.ok = true;
  return out;
}
