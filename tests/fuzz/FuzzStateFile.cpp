// Add Motion over an arbitrary KVTAGIF1.DAT: the input is the state file. The
// plug-in's code runs as the host runs it: the opening checks, the dialog with a
// scripted user pressing "~Add", the append and, when the file says this is the
// last cell, the assembly. Whatever the file holds, the outcome must be a
// message or a correct step: a damaged file is never changed, an append adds
// exactly one cell, and a GIF that is written decodes with giflib.
//
// Eight header bytes that no reader looks at (offsets 536..543) choose what the
// user does: the check boxes, the position, the host image and the colour limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/StateFile.h"
#include "plugin/DLGAGIF2.h"
#include "plugin/PluginApi.h"
#include "pm/Resources.h"
#include "pm/ScriptedFrontEnd.h"
#include "tests/fuzz/ScratchDir.h"
#include "tests/support/GifDecode.h"

extern "C" int32_t InitilizePlugin(PluginInfo* info);
extern "C" int32_t PluginEntryPoint(EffectRequest* request);

namespace {

constexpr size_t kKnobs = 536;
constexpr size_t kNameField = 12;

PluginInfo& Plugin() {
  static PluginInfo info = [] {
    PluginInfo p{};
    p.hab = 1;
    p.hmodPlugin = PmModuleOfAddress(reinterpret_cast<const void*>(&InitilizePlugin));
    if (InitilizePlugin(&p) != 0) std::abort();
    return p;
  }();
  return info;
}

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const char* path) { return access(path, F_OK) == 0; }

// The animation as its readers see it: header fields and every stored cell.
bool SameCells(const StateContents& a, const StateContents& b, size_t count) {
  if (a.cells.size() < count || b.cells.size() < count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (EncodeCellRecord(a.cells[i].record) != EncodeCellRecord(b.cells[i].record)) return false;
    if (a.cells[i].pixels != b.cells[i].pixels) return false;
  }
  return true;
}

bool SameAnimation(const StateContents& a, const StateContents& b) {
  return EncodeAnimHeader(a.header) == EncodeAnimHeader(b.header) && a.firstFrame24 == b.firstFrame24 &&
         a.cells.size() == b.cells.size() && SameCells(a, b, a.cells.size());
}

void Fail(const char* what) {
  fprintf(stderr, "state file fuzz: %s\n", what);
  std::abort();
}

// The host image: a few colours in blocks, or frame 1's own pixels when the
// input carries them (so that Auto-Crop finds something to trim).
std::vector<uint8_t> HostImageOf(const std::vector<uint8_t>& file, int w, int h, uint8_t pattern) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  const size_t frameStart = kAnimHeaderSize;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if ((pattern & 0x80) != 0 && frameStart + i < file.size()) {
      pixels[i] = file[frameStart + i];
    } else {
      size_t pixel = i / 3;
      pixels[i] = static_cast<uint8_t>(((pixel / 3) * (pattern | 1) + (i % 3) * 85) & 0xC0);
    }
  }
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Plugin();
  ResetFuzzScratchDir();

  std::vector<uint8_t> file(data, data + size);
  uint8_t knobs[8] = {};
  for (size_t i = 0; i < 8; ++i)
    if (kKnobs + i < file.size()) knobs[i] = file[kKnobs + i];
  // The GIF goes into this folder only: a name with a folder in it is replaced.
  if (file.size() >= kNameField + 512) {
    const char* name = reinterpret_cast<const char*>(&file[kNameField]);
    if (memchr(name, '/', strnlen(name, 511)) != nullptr) memcpy(&file[kNameField], "out.gif", 8);
  }
  {
    FILE* f = fopen(kStateFileName, "wb");
    if (f == nullptr) Fail("cannot write the state file");
    if (!file.empty() && fwrite(file.data(), 1, file.size(), f) != file.size()) Fail("short write");
    fclose(f);
  }
  StateContents before;
  const StateError readable = ReadStateContents(before);
  const std::string gifName = readable == StateError::kNone ? before.header.gifFileName : std::string();

  // The user's entries in dialog 200.
  const uint8_t flags = knobs[0];
  const int w = 1 + knobs[1] % 24;
  const int h = 1 + knobs[2] % 24;
  std::vector<uint8_t> host = HostImageOf(file, w, h, knobs[3]);
  const std::string x = std::to_string(static_cast<int8_t>(knobs[4]));
  const std::string y = std::to_string(static_cast<int8_t>(knobs[5]));
  static const char* const kMaxColors[] = {"", "4", "16", "256", "2", "x"};
  static const char* const kDelays[] = {"100", "0", "655350", "", "-5"};
  static const USHORT kDisposals[] = {DID_DISPOSEUNSPECIFIED, DID_DONTDISPOSE, DID_RESTOREBACKGROUND,
                                      DID_RESTOREPREVIOUS};
  PmScriptedInstall({
      {PM_CHECK, DID_AUTOCROP, "", flags & 1},
      {PM_CHECK, DID_EXPANDANDSTORE, "", (flags >> 1) & 1},
      {PM_CLICK, kDisposals[(flags >> 2) & 3], "", 0},
      {PM_TYPE, DID_XPOS, x, 0},
      {PM_TYPE, DID_YPOS, y, 0},
      {PM_TYPE, DID_MOTIONMAXCOLORS, kMaxColors[knobs[6] % 6], 0},
      {PM_TYPE, DID_MOTIONDELAY, kDelays[knobs[7] % 5], 0},
      {PM_TYPE, DID_COMMENT, (flags & 0x10) ? std::string(300, 'c') : std::string(), 0},
      {PM_CLICK, DID_OK, "", 0},
  });

  EffectRequest request{};
  request.transparentColor[0] = 255;
  request.transparentColor[2] = 255;
  request.pixels = host.data();
  request.width = w;
  request.height = h;
  request.baseHeight = h;
  request.pluginData = Plugin().pluginData;
  request.hwndOwner = HWND_DESKTOP;
  request.hmodPlugin = Plugin().hmodPlugin;
  PluginEntryPoint(&request);

  bool damaged = false;
  for (const auto& box : PmScriptedMessageBoxes())
    if (box.text == kStateDamagedMessage) damaged = true;

  if (readable != StateError::kNone) {
    // Refused somewhere along the way; the file is as it was, byte for byte.
    if (ReadAll(kStateFileName) != file) Fail("a file that does not read was changed");
    return 0;
  }
  if (damaged && !Exists(kStateFileName)) Fail("a damaged file was removed");

  // A GIF named like the state file takes its place; otherwise the GIF, when
  // written, is beside a removed state file.
  const bool namesState = gifName == kStateFileName;
  bool gifWritten = !gifName.empty() && Exists(gifName.c_str());
  if (gifWritten && namesState) {
    // Still a state file (as it was, or with this cell appended): no GIF yet.
    StateContents still;
    gifWritten = ReadStateContents(still) != StateError::kNone;
  }
  if (gifWritten) {
    if (!namesState && Exists(kStateFileName)) Fail("the state file stayed after the GIF was written");
    DecodedGif gif = DecodeGifFile(gifName);
    if (!gif.ok) Fail(("giflib cannot read the GIF: " + gif.error).c_str());
    if (static_cast<int>(gif.frames.size()) != before.header.numFrames) Fail("the GIF has the wrong frame count");
    if (gif.width != before.header.width || gif.height != before.header.height) Fail("wrong logical screen");
    for (const auto& frame : gif.frames)
      if (frame.left + frame.width > gif.width || frame.top + frame.height > gif.height) Fail("a frame leaves the screen");
    return 0;
  }
  // Only the assembly removes the file, and only after writing the GIF.
  if (!Exists(kStateFileName)) Fail("the state file vanished without a GIF");
  StateContents after;
  if (ReadStateContents(after) != StateError::kNone) Fail("a readable file became unreadable");
  if (SameAnimation(before, after)) return 0;
  // Otherwise exactly one cell was added and counted.
  if (after.header.framesStored != before.header.framesStored + 1) Fail("the count moved by more than one");
  if (after.cells.size() != before.cells.size() + 1 || !SameCells(before, after, before.cells.size()))
    Fail("stored cells changed");
  AnimHeader expected = before.header;
  expected.framesStored += 1;
  if (EncodeAnimHeader(expected) != EncodeAnimHeader(after.header)) Fail("the header changed beyond its count");
  if (after.firstFrame24 != before.firstFrame24) Fail("frame 1 changed");
  if (damaged) Fail("a damaged file was appended to");
  return 0;
}
