/*
 * Decodes a GIF with giflib, from memory or from an opened file, into plain vectors, then paints
 * the frames in order to get the screen after each one. The two public decoders differ only in the
 * read callback and source they give to Decode, and giflib hands that source back to the callback
 * as UserData. Compose has to come last, since it works from the colours, transparency and
 * disposal gathered for each frame. Two further helpers make bytes for tests: one captures what a
 * callback writes to a stream, the other puts a minimal GIF around LZW data.
 */
#include "tests/support/GifDecode.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// Borrows the bytes, which must outlive the decoding. pos never passes the size, so the
// subtraction in ReadFromMemory cannot wrap round.
struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

int ReadFromFile(GifFileType* gif, GifByteType* buf, int n) {
  return static_cast<int>(fread(buf, 1, static_cast<size_t>(n), static_cast<FILE*>(gif->UserData)));
}

// Near the end it returns fewer bytes than asked, which giflib takes as a read error. With 10
// bytes, pos 8 and n 5, it copies 2 and returns 2; the next call returns 0.
int ReadFromMemory(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t left = r->bytes->size() - r->pos;
  const size_t take = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
  if (take > 0) std::memcpy(buf, r->bytes->data() + r->pos, take);  // an empty input has no data()
  r->pos += take;
  return static_cast<int>(take);
}

std::vector<uint8_t> TableBytes(const ColorMapObject* map) {
  std::vector<uint8_t> out;
  for (int i = 0; i < map->ColorCount; ++i) {
    out.push_back(map->Colors[i].Red);
    out.push_back(map->Colors[i].Green);
    out.push_back(map->Colors[i].Blue);
  }
  return out;
}

// Extensions as giflib keeps them: a leading block with the function code,
// then CONTINUE blocks for the further sub-blocks.
void ReadExtensions(const ExtensionBlock* blocks, int count, DecodedGif& gif, DecodedFrame& frame) {
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& b = blocks[i];
    if (b.Function == COMMENT_EXT_FUNC_CODE) {
      std::string text(reinterpret_cast<const char*>(b.Bytes), static_cast<size_t>(b.ByteCount));
      // Takes the sub-blocks that belong to this comment and moves i along, so a comment longer
      // than one 255-byte sub-block becomes a single string.
      while (i + 1 < count && blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE) {
        ++i;
        text.append(reinterpret_cast<const char*>(blocks[i].Bytes), static_cast<size_t>(blocks[i].ByteCount));
      }
      frame.comments.push_back(text);
    } else if (b.Function == GRAPHICS_EXT_FUNC_CODE) {
      GraphicsControlBlock gcb;
      // giflib gives -1 as the transparent colour when the flag is not set, the same value as the
      // field's default. If a frame has several of these blocks, the last one wins.
      if (DGifExtensionToGCB(static_cast<size_t>(b.ByteCount), b.Bytes, &gcb) == GIF_OK) {
        frame.hasGce = true;
        frame.delay = gcb.DelayTime;
        frame.disposal = gcb.DisposalMode;
        frame.transparent = gcb.TransparentColor;
      }
    } else if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
               std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && i + 1 < count &&
               blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE && blocks[i + 1].ByteCount == 3) {
      ++i;
      // Byte 0 is the sub-block's own id; the count follows, low byte first. Bytes 1, 5, 1 give 5
      // | 256 = 261. A count of 0 is stored as 0 and so stays distinct from -1, no block.
      gif.loopCount = blocks[i].Bytes[1] | (blocks[i].Bytes[2] << 8);
    }
  }
}

// The screen after each frame, as a viewer paints it: a frame's opaque pixels
// over what is there, then its disposal.
void Compose(DecodedGif& out) {
  std::vector<uint32_t> canvas(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), kNoPixel);
  for (const DecodedFrame& f : out.frames) {
    // Taken before this frame paints, because DISPOSE_PREVIOUS has to bring back exactly this
    // state.
    const std::vector<uint32_t> before = canvas;
    const int entries = static_cast<int>(f.colors.size() / 3);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const int v = f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
        // Indices run from 0 to 255, so a transparent value of -1 matches none. An index beyond
        // the table paints nothing, and neither does a frame without any table, where entries is
        // 0.
        if (v == f.transparent || v >= entries) continue;
        const int sx = f.left + x, sy = f.top + y;
        // Frames may reach past the right or bottom edge of the screen; those pixels are dropped.
        if (sx >= out.width || sy >= out.height) continue;
        const uint8_t* c = &f.colors[static_cast<size_t>(v) * 3];
        canvas[static_cast<size_t>(sy) * static_cast<size_t>(out.width) + static_cast<size_t>(sx)] =
            (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
      }
    // Stored before the disposal, which therefore shows only in the next frame's screen.
    out.composed.push_back(canvas);
    // Clears the frame's whole rectangle, its transparent pixels included, to kNoPixel and not to
    // the background colour.
    if (f.disposal == DISPOSE_BACKGROUND) {
      for (int y = f.top; y < f.top + f.height && y < out.height; ++y)
        for (int x = f.left; x < f.left + f.width && x < out.width; ++x)
          canvas[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = kNoPixel;
    } else if (f.disposal == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
}

DecodedGif Decode(void* source, InputFunc read) {
  DecodedGif out;
  int err = 0;
  GifFileType* gif = DGifOpen(source, read, &err);
  if (gif == nullptr) {
    out.error = GifErrorString(err);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    // The error has to be read before DGifCloseFile, which frees gif.
    out.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &err);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.background = gif->SBackGroundColor;
  out.colorResolution = gif->SColorResolution;
  if (gif->SColorMap != nullptr) {
    out.globalColors = gif->SColorMap->ColorCount;
    out.globalSorted = gif->SColorMap->SortFlag;
    out.globalTable = TableBytes(gif->SColorMap);
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& img = gif->SavedImages[i];
    DecodedFrame f;
    f.left = img.ImageDesc.Left;
    f.top = img.ImageDesc.Top;
    f.width = img.ImageDesc.Width;
    f.height = img.ImageDesc.Height;
    f.interlaced = img.ImageDesc.Interlace;
    if (img.ImageDesc.ColorMap != nullptr) {
      f.localColors = img.ImageDesc.ColorMap->ColorCount;
      f.localTable = TableBytes(img.ImageDesc.ColorMap);
      f.colors = f.localTable;
    } else {
      // Uses the global table read above; it is empty when the GIF has none.
      f.colors = out.globalTable;
    }
    f.pixels.assign(img.RasterBits, img.RasterBits + static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    ReadExtensions(img.ExtensionBlocks, img.ExtensionBlockCount, out, f);
    out.frames.push_back(std::move(f));
  }
  // Everything needed has been copied by now, so Compose can run after giflib's memory is gone.
  DGifCloseFile(gif, &err);
  Compose(out);
  out.ok = true;
  return out;
}

}  // namespace

DecodedGif DecodeGif(const std::vector<uint8_t>& bytes) {
  Reader reader{&bytes, 0};
  return Decode(&reader, ReadFromMemory);
}

DecodedGif DecodeGifFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    DecodedGif out;
    out.error = path + ": cannot be opened";
    return out;
  }
  DecodedGif out = Decode(file, ReadFromFile);
  // giflib does not own a stream that it reads through a callback, so it is closed here.
  fclose(file);
  return out;
}

std::vector<uint8_t> CaptureStream(const std::function<void(FILE*)>& write) {
  std::vector<uint8_t> bytes;
  FILE* f = tmpfile();
  if (f == nullptr) return bytes;
  write(f);
  fflush(f);
  // The size is the position where the callback stopped, so it must leave the stream at the end of
  // its output. When nothing was written, the result is empty, as it is when the temporary file
  // cannot be made or read back in full.
  const long size = ftell(f);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    rewind(f);
    if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  }
  fclose(f);
  return bytes;
}

std::vector<uint8_t> WrapImageData(int width, int height, int codeSize, const std::vector<uint8_t>& lzwData) {
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
  // Low byte first, as GIF stores its numbers: 300 is written as 0x2C, 0x01.
  auto word = [&](int v) {
    g.push_back(static_cast<uint8_t>(v & 0xFF));
    g.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  word(width);
  word(height);
  g.push_back(0xF7);  // 256-entry global table
  g.push_back(0);
  g.push_back(0);
  // 256 entries of three zero bytes: every index is valid and black.
  g.insert(g.end(), 768, 0);
  g.push_back(0x2C);
  word(0);
  word(0);
  word(width);
  word(height);
  g.push_back(0);
  g.push_back(static_cast<uint8_t>(codeSize));
  // Goes in unchanged, so lzwData must already be cut into sub-blocks, each led by its length
  // byte.
  g.insert(g.end(), lzwData.begin(), lzwData.end());
  g.push_back(0);
  g.push_back(0x3B);
  return g;
}
