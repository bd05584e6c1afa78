/*
 * Appends the blocks of a GIF to a byte vector and works out how long frames and extensions will
 * be. WriteHead has to come first and WriteTrailer last, with frames and loose extensions between
 * them in playing order. The size functions repeat the writers' layout as plain sums, so a byte
 * added to a writer must be added to its sum too.
 */
#include "host/finish/WriteFinished.h"

#include <cstddef>

namespace {

// Low byte first, as GIF stores its words: 640 becomes 0x80, 0x02. Only the low 16 bits are kept.
void PutWord(int value, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The colours, then black up to 2^bits entries.
void PutTable(const std::vector<uint32_t>& colors, int bits, std::vector<uint8_t>& out) {
  const size_t entries = size_t{1} << bits;
  for (size_t i = 0; i < entries; ++i) {
    // Red is in bits 16 to 23, so it goes out first. Five colours at 3 bits are followed by three
    // black entries, 24 bytes in all.
    const uint32_t c = i < colors.size() ? colors[i] : 0;
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
  }
}

// What PutExtension, PutControl and PutImage write, in bytes.
size_t ExtensionBytes(const GifExtension& ext) {
  size_t bytes = 3;  // introducer, label, terminator
  for (const std::vector<uint8_t>& block : ext.subBlocks) bytes += 1 + block.size();
  return bytes;
}
constexpr size_t kControlBytes = 8;
// Descriptor, table, code size, sub-blocks, terminator: the table and
// sub-blocks are the frame's CostBytes.
size_t ImageBytes(size_t cost) { return 10 + cost + 1 + 1; }

void PutExtension(const GifExtension& ext, std::vector<uint8_t>& out) {
  out.push_back(0x21);
  out.push_back(static_cast<uint8_t>(ext.label));
  for (const std::vector<uint8_t>& block : ext.subBlocks) {
    // The count is a single byte, so a block must hold 1 to 255 bytes; a count of 0 would read as
    // the terminator.
    out.push_back(static_cast<uint8_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
  }
  out.push_back(0x00);
}

void PutControl(const GifRecordFrame& f, int transparent, std::vector<uint8_t>& out) {
  out.push_back(0x21);
  out.push_back(0xF9);
  out.push_back(0x04);
  out.push_back(f.controlFlags);
  PutWord(f.delay, out);
  // With no transparent index the byte is only a filler, which viewers skip while bit 0 of the
  // flags is clear.
  out.push_back(static_cast<uint8_t>(transparent == -1 ? 0 : transparent));
  out.push_back(0x00);
}

void PutImage(const GifRecordFrame& f, const FinishedFrame& ff, std::vector<uint8_t>& out) {
  out.push_back(0x2C);
  PutWord(f.left, out);
  PutWord(f.top, out);
  PutWord(f.width, out);
  PutWord(f.height, out);
  if (ff.local) {
    const int bits = TableBits(ff.localColors.size());
    // The top bit announces a local table and the low three hold its bits less one: 256 entries, 8
    // bits, give 0x87.
    out.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
    PutTable(ff.localColors, bits, out);
  } else {
    out.push_back(0x00);
  }
  out.push_back(static_cast<uint8_t>(ff.codeSize));
  // The coded data already carries its sub-block counts, so only the terminator is added.
  out.insert(out.end(), ff.coded.begin(), ff.coded.end());
  out.push_back(0x00);
}

}  // namespace

void WriteHead(const GifRecords& screen, const GlobalTable& global, std::vector<uint8_t>& out) {
  for (const char c : {'G', 'I', 'F', '8', '9', 'a'}) out.push_back(static_cast<uint8_t>(c));
  PutWord(screen.width, out);
  PutWord(screen.height, out);
  // Held to 1 to 8 so that, less one, it fits the three bits from bit 4 up; 8 with a global table
  // of 8 bits gives 0xF7.
  const int resolution = screen.colorResolution < 1 ? 1 : screen.colorResolution > 8 ? 8 : screen.colorResolution;
  out.push_back(static_cast<uint8_t>(0x80 | (resolution - 1) << 4 | (global.bits - 1)));
  out.push_back(static_cast<uint8_t>(global.background));
  out.push_back(static_cast<uint8_t>(screen.aspect));
  PutTable(global.colors, global.bits, out);
}

void WriteFrame(const GifRecordFrame& f, const FinishedFrame& finished, std::vector<uint8_t>& out) {
  WriteExtensions(f.before, out);
  // The transparent index is the one chosen with the table, while the flags and delay are the
  // frame's own.
  if (f.hasControl) PutControl(f, finished.transparent, out);
  PutImage(f, finished, out);
}

size_t FrameBytes(const GifRecordFrame& f, const FinishedFrame& finished) {
  return FrameBytesOfCost(f, CostBytes(finished));
}

size_t FrameBytesOfCost(const GifRecordFrame& f, size_t cost) {
  // A frame with a control block, no extensions and a cost of 1000 takes 8 + 10 + 1000 + 2 = 1020
  // bytes.
  return ExtensionsBytes(f.before) + (f.hasControl ? kControlBytes : 0) + ImageBytes(cost);
}

size_t ExtensionsBytes(const std::vector<GifExtension>& extensions) {
  size_t bytes = 0;
  for (const GifExtension& ext : extensions) bytes += ExtensionBytes(ext);
  return bytes;
}

void WriteExtensions(const std::vector<GifExtension>& extensions, std::vector<uint8_t>& out) {
  for (const GifExtension& ext : extensions) PutExtension(ext, out);
}

void WriteTrailer(std::vector<uint8_t>& out) { out.push_back(0x3B); }
