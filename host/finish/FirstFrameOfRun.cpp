/*
 * Adjusts the first frame of a run for its place in a joined GIF, working on the frame's record
 * alone: blocks that belong once to a file are taken out of those before it, and its disposal is
 * rewritten inside the packed control byte.
 */
#include "host/finish/FirstFrameOfRun.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCommentLabel = 0xFE;
constexpr int kApplicationLabel = 0xFF;

bool IsLoopBlock(const GifExtension& ext) {
  if (ext.label != kApplicationLabel || ext.subBlocks.empty() || ext.subBlocks[0].size() != 11) return false;
  const char* id = reinterpret_cast<const char*>(ext.subBlocks[0].data());
  return std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0;
}

std::string TextOf(const GifExtension& ext) {
  std::string text;
  for (const std::vector<uint8_t>& block : ext.subBlocks) text.append(block.begin(), block.end());
  return text;
}

}  // namespace

void DropFileBlocks(GifRecordFrame& first, const std::string& gifComment) {
  std::vector<GifExtension>& blocks = first.before;
  blocks.erase(std::remove_if(blocks.begin(), blocks.end(), IsLoopBlock), blocks.end());
  if (gifComment.empty()) return;
  // Only the first match goes, so a frame's own comment with the same text survives.
  const auto comment = std::find_if(blocks.begin(), blocks.end(), [&](const GifExtension& ext) {
    return ext.label == kCommentLabel && TextOf(ext) == gifComment;
  });
  if (comment != blocks.end()) blocks.erase(comment);
}

int DisposalOf(const GifRecordFrame& f) { return f.hasControl ? (f.controlFlags >> 2) & 7 : 0; }

bool SetDisposal(GifRecordFrame& f, int disposal) {
  if (DisposalOf(f) == disposal && (f.hasControl || disposal == 0)) return false;
  if (!f.hasControl) {
    f.hasControl = true;
    f.controlFlags = 0;
    f.delay = 0;
  }
  // Disposal is bits 2 to 4; the transparency and user input bits stay. Setting 2 on flags 0x05
  // clears them to 0x01 and gives 0x09.
  f.controlFlags = static_cast<uint8_t>((f.controlFlags & ~(7 << 2)) | (disposal & 7) << 2);
  return true;
}
