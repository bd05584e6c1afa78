// The state file: byte layout, and the accesses that keep it whole when a
// write fails or the process dies part-way.
#include "anim/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const kStateDamagedMessage =
    "The animation file KVTAGIF1.DAT is damaged;\nStart again with \"KV+T AGIF-1 Add Still...\".";
const char* const kStateWriteFailedMessage = "Could not write the animation file KVTAGIF1.DAT.";

namespace {

StateWriteHook gWriteHook = nullptr;

// Header offsets.
constexpr size_t kHdrGifFileName = 12, kHdrRevision = 524, kHdrNumFrames = 528, kHdrFramesStored = 532,
                 kHdrCycle = 544, kHdrSkipSimilarLocals = 552, kHdrNumCycles = 564, kHdrWidth = 580,
                 kHdrHeight = 584, kHdrNumCols = 588, kHdrSizeW = 608, kHdrSizeH = 612, kHdrPaletteName = 616,
                 kHdrPaletteData = 680, kHdrTransIdx = 1480, kHdrMaxColors = 1484, kHdrRemap = 1488,
                 kHdrGlobalColorTable = 1492, kHdrPaletteTable = 2260, kHdrGifComment = 3028;
// Cell record offsets.
constexpr size_t kCellX = 12, kCellY = 16, kCellW = 20, kCellH = 24, kCellNumCols = 28, kCellHasRgb = 60,
                 kCellDelay = 64, kCellTransparent = 88, kCellDisposal = 92, kCellColorTable = 96,
                 kCellComment = 864;
constexpr size_t kTextField = 512, kPaletteNameField = 64;

void PutInt(uint8_t* base, size_t offset, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) base[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt(const uint8_t* base, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(base[offset + static_cast<size_t>(i)]) << (8 * i);
  return static_cast<int32_t>(v);
}

// A NUL-terminated text in a zero-padded field; a longer text is cut.
void PutText(uint8_t* base, size_t offset, size_t fieldSize, const std::string& text) {
  size_t n = std::min(text.size(), fieldSize - 1);
  memcpy(base + offset, text.data(), n);
}

std::string GetText(const uint8_t* base, size_t offset, size_t fieldSize) {
  const char* p = reinterpret_cast<const char*>(base + offset);
  return std::string(p, strnlen(p, fieldSize - 1));
}

template <size_t N>
void PutBytes(uint8_t* base, size_t offset, const std::array<uint8_t, N>& bytes) {
  memcpy(base + offset, bytes.data(), N);
}

template <size_t N>
void GetBytes(const uint8_t* base, size_t offset, std::array<uint8_t, N>& bytes) {
  memcpy(bytes.data(), base + offset, N);
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
  size_t allowed = gWriteHook ? std::min(gWriteHook(n), n) : n;
  size_t done = 0;
  while (done < allowed) {
    ssize_t r = write(fd, data + done, allowed - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return allowed == n;
}

bool WriteAllAt(int fd, int64_t offset, const uint8_t* data, size_t n) {
  return lseek(fd, offset, SEEK_SET) == offset && WriteAll(fd, data, n);
}

bool ReadAll(int fd, uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = read(fd, data + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

bool ReadAllAt(int fd, int64_t offset, uint8_t* data, size_t n) {
  return lseek(fd, offset, SEEK_SET) == offset && ReadAll(fd, data, n);
}

int64_t FileLength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

int64_t FirstFrameBytes(const AnimHeader& h) {
  return static_cast<int64_t>(h.width) * static_cast<int64_t>(h.height) * 3;
}

// Walks the header's stored cells and gives the offset just past the last one,
// and, when `records` is given, every stored cell's record. Nothing is
// allocated from the file's sizes before they have been checked against its length.
StateStatus FindDataEnd(int fd, const AnimHeader& h, int64_t& end, std::vector<CellRecord>* records = nullptr) {
  if (h.numFrames < 2 || h.numFrames > 99) return STATE_DAMAGED;
  if (h.framesStored < 1 || h.framesStored > h.numFrames) return STATE_DAMAGED;
  if (h.width <= 0 || h.height <= 0 || h.width > 65535 || h.height > 65535) return STATE_DAMAGED;
  if (h.numCols < 1 || h.numCols > 256) return STATE_DAMAGED;
  if (h.sizeW < 0 || h.sizeH < 0) return STATE_DAMAGED;  // a size limit is 0 (none) or positive
  int64_t length = FileLength(fd);
  int64_t pos = static_cast<int64_t>(kAnimHeaderSize) + FirstFrameBytes(h);
  if (length < 0 || pos > length) return STATE_DAMAGED;
  for (int32_t i = 0; i < h.framesStored; ++i) {
    uint8_t bytes[kCellRecordSize];
    if (pos + static_cast<int64_t>(kCellRecordSize) > length || !ReadAllAt(fd, pos, bytes, sizeof bytes))
      return STATE_DAMAGED;
    CellRecord cell = DecodeCellRecord(bytes);
    if (cell.w <= 0 || cell.h <= 0 || cell.w > 65535 || cell.h > 65535) return STATE_DAMAGED;
    if (cell.numCols < 1 || cell.numCols > 256 || cell.disposal < 0 || cell.disposal > 3) return STATE_DAMAGED;
    pos += static_cast<int64_t>(kCellRecordSize) + static_cast<int64_t>(cell.w) * cell.h;
    if (pos > length) return STATE_DAMAGED;
    if (records != nullptr) records->push_back(std::move(cell));
  }
  end = pos;
  return STATE_OK;
}

StateStatus ReadHeaderFrom(int fd, AnimHeader& header) {
  uint8_t bytes[kAnimHeaderSize];
  if (!ReadAllAt(fd, 0, bytes, sizeof bytes)) return STATE_DAMAGED;
  header = DecodeAnimHeader(bytes);
  return STATE_OK;
}

}  // namespace

std::array<uint8_t, kAnimHeaderSize> EncodeAnimHeader(const AnimHeader& h) {
  std::array<uint8_t, kAnimHeaderSize> out{};
  uint8_t* b = out.data();
  memcpy(b, "KVTANIMHEAD1", 12);
  PutText(b, kHdrGifFileName, kTextField, h.gifFileName);
  PutInt(b, kHdrRevision, h.revision);
  PutInt(b, kHdrNumFrames, h.numFrames);
  PutInt(b, kHdrFramesStored, h.framesStored);
  PutInt(b, kHdrCycle, h.cycle);
  PutInt(b, kHdrSkipSimilarLocals, h.skipSimilarLocals);
  PutInt(b, kHdrNumCycles, h.numCycles);
  PutInt(b, kHdrWidth, h.width);
  PutInt(b, kHdrHeight, h.height);
  PutInt(b, kHdrNumCols, h.numCols);
  PutInt(b, kHdrSizeW, h.sizeW);
  PutInt(b, kHdrSizeH, h.sizeH);
  PutText(b, kHdrPaletteName, kPaletteNameField, h.paletteName);
  PutBytes(b, kHdrPaletteData, h.paletteData);
  PutInt(b, kHdrTransIdx, h.transIdx);
  PutInt(b, kHdrMaxColors, h.maxColors);
  PutInt(b, kHdrRemap, h.remap);
  PutBytes(b, kHdrGlobalColorTable, h.globalColorTable);
  PutBytes(b, kHdrPaletteTable, h.paletteTable);
  PutText(b, kHdrGifComment, kTextField, h.gifComment);
  return out;
}

AnimHeader DecodeAnimHeader(const uint8_t* b) {
  AnimHeader h;
  h.gifFileName = GetText(b, kHdrGifFileName, kTextField);
  h.revision = GetInt(b, kHdrRevision);
  h.numFrames = GetInt(b, kHdrNumFrames);
  h.framesStored = GetInt(b, kHdrFramesStored);
  h.cycle = GetInt(b, kHdrCycle);
  h.skipSimilarLocals = GetInt(b, kHdrSkipSimilarLocals);
  h.numCycles = GetInt(b, kHdrNumCycles);
  h.width = GetInt(b, kHdrWidth);
  h.height = GetInt(b, kHdrHeight);
  h.numCols = GetInt(b, kHdrNumCols);
  h.sizeW = GetInt(b, kHdrSizeW);
  h.sizeH = GetInt(b, kHdrSizeH);
  h.paletteName = GetText(b, kHdrPaletteName, kPaletteNameField);
  GetBytes(b, kHdrPaletteData, h.paletteData);
  h.transIdx = GetInt(b, kHdrTransIdx);
  h.maxColors = GetInt(b, kHdrMaxColors);
  h.remap = GetInt(b, kHdrRemap);
  GetBytes(b, kHdrGlobalColorTable, h.globalColorTable);
  GetBytes(b, kHdrPaletteTable, h.paletteTable);
  h.gifComment = GetText(b, kHdrGifComment, kTextField);
  return h;
}

std::array<uint8_t, kCellRecordSize> EncodeCellRecord(const CellRecord& c) {
  std::array<uint8_t, kCellRecordSize> out{};
  uint8_t* b = out.data();
  memcpy(b, "KVTANIMCELL2", 12);
  PutInt(b, kCellX, c.x);
  PutInt(b, kCellY, c.y);
  PutInt(b, kCellW, c.w);
  PutInt(b, kCellH, c.h);
  PutInt(b, kCellNumCols, c.numCols);
  PutInt(b, kCellHasRgb, c.hasRgb);
  PutInt(b, kCellDelay, c.delay);
  PutInt(b, kCellTransparent, c.transparent);
  PutInt(b, kCellDisposal, c.disposal);
  PutBytes(b, kCellColorTable, c.colorTable);
  PutText(b, kCellComment, kTextField, c.comment);
  return out;
}

CellRecord DecodeCellRecord(const uint8_t* b) {
  CellRecord c;
  c.x = GetInt(b, kCellX);
  c.y = GetInt(b, kCellY);
  c.w = GetInt(b, kCellW);
  c.h = GetInt(b, kCellH);
  c.numCols = GetInt(b, kCellNumCols);
  c.hasRgb = GetInt(b, kCellHasRgb);
  c.delay = GetInt(b, kCellDelay);
  c.transparent = GetInt(b, kCellTransparent);
  c.disposal = GetInt(b, kCellDisposal);
  GetBytes(b, kCellColorTable, c.colorTable);
  c.comment = GetText(b, kCellComment, kTextField);
  return c;
}

void SetStateWriteHook(StateWriteHook hook) { gWriteHook = hook; }

StateStatus CreateStateFile(const AnimHeader& header, const uint8_t* firstFrame24, const CellRecord& cell,
                            const uint8_t* cellPixels) {
  // The new file is written beside the old one and takes its name only when
  // every byte is on disk, so a failure keeps the animation that was there.
  char tempName[64];
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    snprintf(tempName, sizeof tempName, ".%s.%ld.%d.tmp", kStateFileName, static_cast<long>(getpid()), attempt);
    fd = open(tempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return STATE_WRITE_FAILED;
  }
  if (fd < 0) return STATE_WRITE_FAILED;

  auto headerBytes = EncodeAnimHeader(header);
  auto cellBytes = EncodeCellRecord(cell);
  size_t frameBytes = static_cast<size_t>(FirstFrameBytes(header));
  size_t pixelBytes = static_cast<size_t>(cell.w) * static_cast<size_t>(cell.h);
  bool ok = WriteAll(fd, headerBytes.data(), headerBytes.size()) && WriteAll(fd, firstFrame24, frameBytes) &&
            WriteAll(fd, cellBytes.data(), cellBytes.size()) && WriteAll(fd, cellPixels, pixelBytes) &&
            fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (ok && rename(tempName, kStateFileName) == 0) return STATE_OK;
  unlink(tempName);
  return STATE_WRITE_FAILED;
}

StateStatus ReadStateHeader(AnimHeader& header) {
  Fd file(open(kStateFileName, O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return STATE_MISSING;
  return ReadHeaderFrom(file.fd, header);
}

StateStatus CheckStateFile(const AnimHeader& header) {
  Fd file(open(kStateFileName, O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return STATE_MISSING;
  int64_t end = 0;
  return FindDataEnd(file.fd, header, end);
}

StateStatus ReadFirstFrame(const AnimHeader& header, std::vector<uint8_t>& firstFrame24) {
  Fd file(open(kStateFileName, O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return STATE_MISSING;
  int64_t end = 0;
  if (FindDataEnd(file.fd, header, end) != STATE_OK) return STATE_DAMAGED;
  firstFrame24.assign(static_cast<size_t>(FirstFrameBytes(header)), 0);
  if (!ReadAllAt(file.fd, kAnimHeaderSize, firstFrame24.data(), firstFrame24.size())) return STATE_DAMAGED;
  return STATE_OK;
}

StateStatus ReadCellRecords(const AnimHeader& header, std::vector<CellRecord>& records) {
  Fd file(open(kStateFileName, O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return STATE_MISSING;
  int64_t end = 0;
  records.clear();
  return FindDataEnd(file.fd, header, end, &records);
}

StateStatus AppendCell(const CellRecord& cell, const uint8_t* cellPixels, AnimHeader& header, AppendUndo& undo) {
  Fd file(open(kStateFileName, O_RDWR | O_CLOEXEC));
  // A file that is there but cannot be opened for writing (a read-only disk or
  // file) is a write failure, not a missing animation.
  if (file.fd < 0) return errno == ENOENT ? STATE_MISSING : STATE_WRITE_FAILED;
  AnimHeader current;
  if (ReadHeaderFrom(file.fd, current) != STATE_OK) return STATE_DAMAGED;
  int64_t end = 0;
  if (FindDataEnd(file.fd, current, end) != STATE_OK || current.framesStored >= current.numFrames)
    return STATE_DAMAGED;

  undo.oldLength = end;
  undo.oldHeader = current;
  header = current;
  header.framesStored += 1;

  // The cell goes after the last stored one (bytes left there by an append
  // that died part-way are dropped); the header that counts it is written
  // last, so until then the file still reads as the old animation.
  auto cellBytes = EncodeCellRecord(cell);
  auto headerBytes = EncodeAnimHeader(header);
  size_t pixelBytes = static_cast<size_t>(cell.w) * static_cast<size_t>(cell.h);
  bool ok = ftruncate(file.fd, end) == 0 && WriteAllAt(file.fd, end, cellBytes.data(), cellBytes.size()) &&
            WriteAll(file.fd, cellPixels, pixelBytes) && fdatasync(file.fd) == 0 &&
            WriteAllAt(file.fd, 0, headerBytes.data(), headerBytes.size()) && fdatasync(file.fd) == 0;
  if (ok) return STATE_OK;

  auto oldHeaderBytes = EncodeAnimHeader(current);
  if (ftruncate(file.fd, end) == 0) {
    WriteAllAt(file.fd, 0, oldHeaderBytes.data(), oldHeaderBytes.size());
  }
  return STATE_WRITE_FAILED;
}

StateStatus UndoAppend(const AppendUndo& undo) {
  Fd file(open(kStateFileName, O_RDWR | O_CLOEXEC));
  if (file.fd < 0) return errno == ENOENT ? STATE_MISSING : STATE_WRITE_FAILED;
  // Header first: from then on the extra cell is only trailing bytes.
  auto headerBytes = EncodeAnimHeader(undo.oldHeader);
  bool ok = WriteAllAt(file.fd, 0, headerBytes.data(), headerBytes.size()) && fdatasync(file.fd) == 0 &&
            ftruncate(file.fd, undo.oldLength) == 0;
  return ok ? STATE_OK : STATE_WRITE_FAILED;
}

StateStatus ReadStateFile(StateFile& state) {
  Fd file(open(kStateFileName, O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return STATE_MISSING;
  if (ReadHeaderFrom(file.fd, state.header) != STATE_OK) return STATE_DAMAGED;
  int64_t end = 0;
  if (FindDataEnd(file.fd, state.header, end) != STATE_OK) return STATE_DAMAGED;

  state.firstFrame24.assign(static_cast<size_t>(FirstFrameBytes(state.header)), 0);
  if (!ReadAllAt(file.fd, kAnimHeaderSize, state.firstFrame24.data(), state.firstFrame24.size()))
    return STATE_DAMAGED;
  state.cells.clear();
  state.cells.reserve(static_cast<size_t>(state.header.framesStored));
  for (int32_t i = 0; i < state.header.framesStored; ++i) {
    uint8_t bytes[kCellRecordSize];
    if (!ReadAll(file.fd, bytes, sizeof bytes)) return STATE_DAMAGED;
    StoredCell cell;
    cell.record = DecodeCellRecord(bytes);
    cell.pixels.assign(static_cast<size_t>(cell.record.w) * static_cast<size_t>(cell.record.h), 0);
    if (!ReadAll(file.fd, cell.pixels.data(), cell.pixels.size())) return STATE_DAMAGED;
    state.cells.push_back(std::move(cell));
  }
  return STATE_OK;
}

void DeleteStateFile() { unlink(kStateFileName); }
