/*
 * Turns a GIF in memory into GifRecords through giflib, either whole or with each frame cut out as
 * a small GIF of its own so that frames can be read at the same time. The cutting only follows
 * block lengths; whenever it or one of the parts does not work out, the whole GIF is read in one
 * go, and that reading decides the result and the error. Large frames may keep just their LZW
 * codes and the indices these use. PixelsOf and DecodePixels later wrap such codes in a GIF again
 * to get the pixels.
 */
#include "host/finish/ReadGifRecords.h"

#include <gif_lib.h>

#include <cstring>
#include <stdexcept>

#include "host/finish/TableChoice.h"
#include "host/finish/UsedIndices.h"

namespace {

struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  // `pos` never passes the end, so this cannot wrap. Near the end fewer bytes than asked are
  // handed over, which giflib takes as a failed read.
  const size_t left = r->bytes->size() - r->pos;
  const size_t take = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
  if (take > 0) std::memcpy(buf, r->bytes->data() + r->pos, take);
  r->pos += take;
  return static_cast<int>(take);
}

std::vector<uint32_t> TableColors(const ColorMapObject* map) {
  std::vector<uint32_t> colors;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    colors.push_back(static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue);
  }
  return colors;
}

// giflib keeps an extension as a block with its label, then CONTINUE blocks
// for its further sub-blocks. The graphic control goes into the frame's
// fields; every other extension is kept as it was.
void TakeExtensions(const ExtensionBlock* blocks, int count, std::vector<GifExtension>& into,
                    GifRecordFrame* frame) {
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& b = blocks[i];
    // A graphic control after the last frame has no frame to go to, and one that is not 4 bytes
    // long cannot be taken apart; both are kept as plain extensions.
    const bool control = b.Function == GRAPHICS_EXT_FUNC_CODE && b.ByteCount == 4 && frame != nullptr;
    if (control) {
      frame->hasControl = true;
      frame->controlFlags = b.Bytes[0];
      // Low byte first: 0x2C, 0x01 is 300, three seconds. The transparent index counts only when
      // bit 0 of the flags is set.
      frame->delay = static_cast<uint16_t>(b.Bytes[1] | b.Bytes[2] << 8);
      frame->transparent = (b.Bytes[0] & 1) != 0 ? b.Bytes[3] : -1;
    }
    GifExtension ext;
    ext.label = b.Function;
    ext.subBlocks.emplace_back(b.Bytes, b.Bytes + b.ByteCount);
    while (i + 1 < count && blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE) {
      ++i;
      ext.subBlocks.emplace_back(blocks[i].Bytes, blocks[i].Bytes + blocks[i].ByteCount);
    }
    if (!control) into.push_back(std::move(ext));
  }
}

// Copies everything out of giflib's structures, so the records outlive the file. On Kept the
// records may be half filled and are not to be used.
GifReadResult TakeGif(const GifFileType* gif, GifRecords& records) {
  if (gif->ImageCount < 1) return GifReadResult::Kept;
  records.width = gif->SWidth;
  records.height = gif->SHeight;
  records.colorResolution = gif->SColorResolution;
  records.aspect = gif->AspectByte;
  std::vector<uint32_t> global;
  if (gif->SColorMap != nullptr) global = TableColors(gif->SColorMap);
  // Without a global table its size is 0, so no index passes and the GIF has no background colour.
  if (gif->SBackGroundColor < static_cast<int>(global.size())) {
    records.hasBackground = true;
    records.background = global[static_cast<size_t>(gif->SBackGroundColor)];
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    if (d.Interlace) return GifReadResult::Kept;
    GifRecordFrame frame;
    TakeExtensions(image.ExtensionBlocks, image.ExtensionBlockCount, frame.before, &frame);
    frame.left = d.Left;
    frame.top = d.Top;
    frame.width = d.Width;
    frame.height = d.Height;
    frame.colors = d.ColorMap != nullptr ? TableColors(d.ColorMap) : global;
    if (frame.colors.empty()) return GifReadResult::Kept;
    if (image.RasterBits == nullptr) {
      frame.undecoded = true;  // its indices come from its codes
    } else {
      const size_t count = static_cast<size_t>(d.Width) * static_cast<size_t>(d.Height);
      frame.pixels.assign(image.RasterBits, image.RasterBits + count);
      // An index with no colour is let through only when it is the transparent one. Frames without
      // pixels get the same check in ReadGifRecordsSideBySide.
      for (uint8_t p : frame.pixels)
        if (p >= frame.colors.size() && static_cast<int>(p) != frame.transparent) return GifReadResult::Kept;
    }
    records.frames.push_back(std::move(frame));
  }
  TakeExtensions(gif->ExtensionBlocks, gif->ExtensionBlockCount, records.after, nullptr);
  return GifReadResult::Read;
}

// What DGifSlurp reads, but the images' codes skipped, not decoded: their
// raster bits stay null. Extensions go with the image after them, as there.
bool SlurpUndecoded(GifFileType* gif) {
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
      int codeSize = 0;
      GifByteType* block = nullptr;
      if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
      // giflib hands out one sub-block a call and sets `block` to null at the terminator.
      while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
      // DGifGetImageDesc has just added this image. The pending extensions change owner here;
      // clearing the file's pointers keeps them from being freed twice and from going to the next
      // image as well.
      SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
      image.ExtensionBlocks = gif->ExtensionBlocks;
      image.ExtensionBlockCount = gif->ExtensionBlockCount;
      gif->ExtensionBlocks = nullptr;
      gif->ExtensionBlockCount = 0;
    } else if (type == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* data = nullptr;
      if (DGifGetExtension(gif, &function, &data) == GIF_ERROR) return false;
      // The first byte of `data` is the sub-block's length, its bytes follow. An extension with no
      // sub-blocks gives null and is not kept.
      if (data != nullptr &&
          GifAddExtensionBlock(&gif->ExtensionBlockCount, &gif->ExtensionBlocks, function, data[0], &data[1]) ==
              GIF_ERROR)
        return false;
      for (;;) {
        if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) return false;
        if (data == nullptr) break;
        if (GifAddExtensionBlock(&gif->ExtensionBlockCount, &gif->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, data[0],
                                 &data[1]) == GIF_ERROR)
          return false;
      }
    }
  } while (type != TERMINATE_RECORD_TYPE);
  return true;
}

GifReadResult Read(const std::vector<uint8_t>& in, GifRecords& records, std::string& error, bool decode) {
  records = GifRecords{};
  MemoryReader reader{&in, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &code);
  if (gif == nullptr) {
    error = GifErrorString(code);
    return GifReadResult::Unreadable;
  }
  GifReadResult result = GifReadResult::Unreadable;
  if (decode ? DGifSlurp(gif) != GIF_OK : !SlurpUndecoded(gif))
    error = GifErrorString(gif->Error);
  else
    result = TakeGif(gif, records);
  // Frees the images and extensions, so it has to come after TakeGif has copied them.
  DGifCloseFile(gif, &code);
  return result;
}

}  // namespace

GifReadResult ReadGifRecords(const std::vector<uint8_t>& in, GifRecords& records, std::string& error) {
  return Read(in, records, error, true);
}

namespace {

// Where each frame's blocks lie in a GIF: from the first extension before
// it to the end of its image data. False when the blocks run past the end.
struct FrameBytes {
  size_t begin = 0, end = 0;
  size_t pixels = 0;  // as its descriptor says
};

// Moves `at` from a length byte to just past the terminator: over 3 a b c 0 it goes 4 on to the 0,
// then one more. A length that reaches past the end gives false.
bool SkipSubBlocks(const std::vector<uint8_t>& in, size_t& at) {
  while (at < in.size() && in[at] != 0) at += size_t(in[at]) + 1;
  if (at >= in.size()) return false;
  ++at;  // the terminator
  return true;
}

// Walks the blocks without decoding them. `head` is the length of the header, screen and global
// table, and `tail` is where the blocks after the last frame begin. A false result may leave some
// frames in the list, so it must be ignored then.
bool FindFrames(const std::vector<uint8_t>& in, size_t& head, std::vector<FrameBytes>& frames, size_t& tail) {
  if (in.size() < 13) return false;
  // The signature takes 6 bytes and the screen descriptor 7. Size bits of 7 in its flags mean 256
  // colours, so 3 << 8 = 768 bytes of table follow.
  size_t at = 13;
  if (in[10] & 0x80) at += size_t(3) << ((in[10] & 7) + 1);
  head = at;
  size_t begin = at;
  while (at < in.size()) {
    const uint8_t block = in[at];
    if (block == 0x21) {
      at += 2;
      if (at > in.size() || !SkipSubBlocks(in, at)) return false;
    } else if (block == 0x2C) {
      if (at + 10 > in.size()) return false;
      const uint8_t flags = in[at + 9];
      const size_t pixels = size_t(in[at + 5] | in[at + 6] << 8) * size_t(in[at + 7] | in[at + 8] << 8);
      at += 10;
      if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
      ++at;  // the LZW minimum code size
      if (at > in.size() || !SkipSubBlocks(in, at)) return false;
      frames.push_back(FrameBytes{begin, at, pixels});
      // The next frame starts right here, so the extensions between two frames go with the later
      // one, as giflib has it.
      begin = at;
    } else if (block == 0x3B) {
      // No frame has claimed the blocks since `begin`: they are the extensions after the last
      // frame, then the trailer.
      tail = begin;
      return !frames.empty();
    } else {
      return false;
    }
  }
  // The bytes ran out before a trailer; what to make of that is left to giflib.
  return false;
}

// The frame's image data as it lies in the file: past its extensions, its
// descriptor and table, the code size byte and the sub-blocks.
void KeepCoded(const std::vector<uint8_t>& in, const FrameBytes& bytes, GifRecordFrame& frame) {
  size_t at = bytes.begin;
  while (at < bytes.end && in[at] == 0x21) {
    at += 2;
    if (!SkipSubBlocks(in, at)) return;
  }
  if (at + 10 > bytes.end || in[at] != 0x2C) return;
  const uint8_t flags = in[at + 9];
  at += 10;
  if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
  if (at + 2 > bytes.end) return;
  frame.readCodeSize = in[at];
  // `end` lies just past the terminator, so the - 1 leaves that out: of 2 a b 0 the bytes 2 a b
  // are kept. An early return above leaves `readCoded` empty, which stands for not kept.
  frame.readCoded.assign(in.begin() + ptrdiff_t(at + 1), in.begin() + ptrdiff_t(bytes.end - 1));
}

}  // namespace

GifReadResult ReadGifRecordsSideBySide(const std::vector<uint8_t>& in, GifRecords& records, std::string& error,
                                       const ForEachIndex& forEach, size_t decodeAtMost) {
  size_t head = 0, tail = 0;
  std::vector<FrameBytes> frames;
  // A single frame gains nothing from being cut out. Read this way, frames are decoded whatever
  // `decodeAtMost` says and carry no `readCoded`.
  if (!forEach || !FindFrames(in, head, frames, tail) || frames.size() < 2) return ReadGifRecords(in, records, error);
  // The extensions after the last frame are read from a GIF of the first
  // frame and the blocks after the last one, beside the frames.
  std::vector<uint8_t> rest(in.begin(), in.begin() + ptrdiff_t(head));
  // A GIF with no image would come back as Kept, so the first frame goes along just to have one.
  rest.insert(rest.end(), in.begin() + ptrdiff_t(frames.front().begin), in.begin() + ptrdiff_t(frames.front().end));
  rest.insert(rest.end(), in.begin() + ptrdiff_t(tail), in.end());
  GifRecords after;
  std::string afterError;
  GifReadResult afterResult = GifReadResult::Unreadable;
  std::vector<GifRecords> parts(frames.size());
  std::vector<GifReadResult> results(frames.size(), GifReadResult::Unreadable);
  std::vector<std::string> errors(frames.size());
  // Each task writes only its own slots, so no lock is needed. `forEach` must not return before
  // every task is done, as they use the locals here.
  forEach(frames.size() + 1, [&](size_t i) {
    if (i == frames.size()) {
      afterResult = ReadGifRecords(rest, after, afterError);
      return;
    }
    // The head comes with each part, so that a frame without a local table still finds the global
    // one.
    std::vector<uint8_t> one(in.begin(), in.begin() + ptrdiff_t(head));
    one.insert(one.end(), in.begin() + ptrdiff_t(frames[i].begin), in.begin() + ptrdiff_t(frames[i].end));
    one.push_back(0x3B);
    // A large frame whose codes tell its indices is not decoded; else it is.
    if (frames[i].pixels > decodeAtMost) {
      results[i] = Read(one, parts[i], errors[i], false);
      if (results[i] == GifReadResult::Read && parts[i].frames.size() == 1) {
        GifRecordFrame& f = parts[i].frames[0];
        KeepCoded(in, frames[i], f);
        if (UsedIndicesOf(f.readCodeSize, f.readCoded, PixelCount(f), f.usedIndex)) return;
      }
    }
    // Also reached when the codes did not tell the indices: the part is then read afresh, with its
    // pixels, over what was put there.
    results[i] = ReadGifRecords(one, parts[i], errors[i]);
    if (results[i] == GifReadResult::Read && parts[i].frames.size() == 1) KeepCoded(in, frames[i], parts[i].frames[0]);
  });
  // One part that fails or is Kept sends the whole GIF through the plain reader, so the outcome
  // and the error text are that reader's.
  for (size_t i = 0; i < frames.size(); ++i)
    if (results[i] != GifReadResult::Read || parts[i].frames.size() != 1) return ReadGifRecords(in, records, error);
  if (afterResult != GifReadResult::Read) return ReadGifRecords(in, records, error);
  // An index past the table, but the transparent one, makes a GIF the
  // finisher leaves, decoded or not.
  for (const GifRecords& part : parts) {
    const GifRecordFrame& f = part.frames[0];
    if (!f.undecoded) continue;
    // With a table of 4 colours the flags from 4 up are looked at; a set one other than the
    // transparent index has no colour to show.
    for (size_t p = f.colors.size(); p < f.usedIndex.size(); ++p)
      if (f.usedIndex[p] && static_cast<int>(p) != f.transparent) return GifReadResult::Kept;
  }
  // The first part brings the screen's fields, which are the same in all parts. Its own `after` is
  // empty, since the part ended at its frame, and is replaced below.
  records = std::move(parts[0]);
  for (size_t i = 1; i < frames.size(); ++i) records.frames.push_back(std::move(parts[i].frames[0]));
  records.after = std::move(after.after);
  return GifReadResult::Read;
}

// The result refers either to the frame's own pixels or to `decoded`, so both must outlive its
// use. The frame itself is not changed.
const std::vector<uint8_t>& PixelsOf(const GifRecordFrame& f, std::vector<uint8_t>& decoded) {
  if (!f.undecoded) return f.pixels;
  // The frame alone as a GIF of its own size, its table local, for giflib.
  const int bits = TableBits(f.colors.size());
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  const auto word = [&gif](int v) {
    gif.push_back(static_cast<uint8_t>(v & 0xFF));
    gif.push_back(static_cast<uint8_t>(v >> 8));
  };
  word(f.width);
  word(f.height);
  // No global table, background index 0, no aspect: the frame's table is written as a local one.
  gif.insert(gif.end(), {0, 0, 0});
  if (f.transparent >= 0)  // so that an index past the table may still be the transparent one
    gif.insert(gif.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(f.transparent), 0});
  gif.push_back(0x2C);
  word(0);
  word(0);
  word(f.width);
  word(f.height);
  gif.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
  // A GIF table holds a power of two of entries, so it is filled up with black. For 3 bits the
  // flags byte is 0x82 and 8 entries follow.
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    const uint32_t c = i < f.colors.size() ? f.colors[i] : 0;
    gif.insert(gif.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  }
  gif.push_back(static_cast<uint8_t>(f.readCodeSize));
  gif.insert(gif.end(), f.readCoded.begin(), f.readCoded.end());
  gif.insert(gif.end(), {0, 0x3B});
  GifRecords records;
  std::string error;
  // The pixels must come back in full number, since callers index them by the frame's width and
  // height.
  if (ReadGifRecords(gif, records, error) != GifReadResult::Read || records.frames.size() != 1 ||
      records.frames[0].pixels.size() != PixelCount(f))
    throw std::runtime_error("a frame's image could not be decoded again: " + error);
  decoded = std::move(records.frames[0].pixels);
  return decoded;
}

void DecodePixels(GifRecordFrame& f) {
  if (!f.undecoded) return;
  // Decoded into a vector of its own, so a throw leaves the frame undecoded but whole. The codes
  // as read stay with the frame.
  std::vector<uint8_t> pixels;
  PixelsOf(f, pixels);
  f.pixels = std::move(pixels);
  f.undecoded = false;
}
