// The state file: byte layout, and the accesses that keep it whole when a
// write fails, the process dies part-way, or another call works on the same
// folder at the same time.
#include "anim/StateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "anim/TempFiles.h"
#include "plugin/Limits.h"

namespace {

// Every text of the state-file boundary, one row per error.
struct StateErrorRow {
  StateError error;
  const char* text;
  const char* textForTwo;  // kComplete with two frames
};
constexpr StateErrorRow kStateErrorRows[] = {
    {StateError::kNone, "", ""},
    {StateError::kMissing, "You have not defined the GIF image;\nUse \"KV+T AGIF-1 Add Still...\" first.", ""},
    {StateError::kDamaged,
     "The animation file KVTAGIF1.DAT is damaged;\nStart again with \"KV+T AGIF-1 Add Still...\".", ""},
    {StateError::kComplete, "You have already added all %d frames.", "You have already added both frames."},
    {StateError::kOtherRevision, "You are using two different revisions;\nof the KV+T GIF Writer plugins...", ""},
    {StateError::kChanged,
     "The animation in KVTAGIF1.DAT was changed by another call\nsince this dialog opened;\nThe frame was not added.",
     ""},
    {StateError::kWriteFailed, "Could not write the animation file KVTAGIF1.DAT.", ""},
};

const StateErrorRow& RowOf(StateError error) {
  for (const StateErrorRow& row : kStateErrorRows)
    if (row.error == error) return row;
  return kStateErrorRows[0];
}

constexpr char kHeaderSignature[] = "KVTANIMHEAD1";
constexpr char kCellSignature[] = "KVTANIMCELL2";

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


bool WriteAll(const StateWriteHook& hook, int fd, const uint8_t* data, size_t n) {
  size_t allowed = hook ? std::min(hook(n), n) : n;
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

bool WriteAllAt(const StateWriteHook& hook, int fd, int64_t offset, const uint8_t* data, size_t n) {
  return lseek(fd, offset, SEEK_SET) == offset && WriteAll(hook, fd, data, n);
}

bool ReadAllAt(int fd, int64_t offset, uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd, data + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

int64_t FileLength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t FirstFrameBytes(const AnimHeader& h) {
  return static_cast<int64_t>(h.width) * static_cast<int64_t>(h.height) * 3;
}

std::string PathIn(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void LockWhole(int fd) {
  // Without lock support (some network disks) the file is used unlocked.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Opens `path` and locks it, making sure that the name still leads to the
// locked file: a create may have renamed a new file over it, or a finished
// animation removed it, while this call waited. Never blocks on a pipe.
// Returns the descriptor, or -1 with errno set (ENOENT: no such file).
int OpenLocked(const std::string& path, bool& writable) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    writable = true;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR || errno == ETXTBSY)) {
      writable = false;
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) return -1;
    LockWhole(fd);
    struct stat opened, named;
    if (fstat(fd, &opened) != 0) {
      close(fd);
      return -1;
    }
    if (stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
      return fd;
    close(fd);  // replaced or removed meanwhile: look again
  }
  errno = EAGAIN;
  return -1;
}

// Either revision's frame count: what the spin button takes.
static bool FrameCountInRange(const AnimHeader& h) { return h.numFrames >= kMinFrames && h.numFrames <= kMaxFrames; }

// The damage tests: counts in range, the signatures, frame 1 and every stored
// cell present in full with sane sizes. Fills the cell index. Nothing is
// allocated from the file's sizes before they have been checked against its
// length.
StateError WalkStateFile(StateFile& file, bool headerSigned) {
  const AnimHeader& h = file.header;
  if (!FrameCountInRange(h)) return StateError::kDamaged;
  if (h.framesStored < 1 || h.framesStored > h.numFrames) return StateError::kDamaged;
  if (!headerSigned) return StateError::kDamaged;
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide) return StateError::kDamaged;
  if (h.numCols < 1 || h.numCols > kMaxColorLimit) return StateError::kDamaged;
  if (h.sizeW < 0 || h.sizeH < 0) return StateError::kDamaged;  // a size limit is 0 (none) or positive
  int64_t length = FileLength(file.fd);
  int64_t pos = static_cast<int64_t>(kAnimHeaderSize) + FirstFrameBytes(h);
  if (length < 0 || pos > length) return StateError::kDamaged;
  std::vector<CellRecord> cells;
  std::vector<int64_t> offsets;
  for (int32_t i = 0; i < h.framesStored; ++i) {
    uint8_t bytes[kCellRecordSize];
    if (pos + static_cast<int64_t>(kCellRecordSize) > length || !ReadAllAt(file.fd, pos, bytes, sizeof bytes))
      return StateError::kDamaged;
    if (memcmp(bytes, kCellSignature, 12) != 0) return StateError::kDamaged;
    CellRecord cell = DecodeCellRecord(bytes);
    if (cell.w <= 0 || cell.h <= 0 || cell.w > kMaxSide || cell.h > kMaxSide) return StateError::kDamaged;
    if (cell.numCols < 1 || cell.numCols > kMaxColorLimit || cell.disposal < 0 || cell.disposal > 3) return StateError::kDamaged;
    // Transparent pixels hold the value numCols, which must fit in a byte.
    if (cell.transparent == 1 && cell.numCols > 255) return StateError::kDamaged;
    pos += static_cast<int64_t>(kCellRecordSize);
    offsets.push_back(pos);
    pos += static_cast<int64_t>(cell.w) * cell.h;
    if (pos > length) return StateError::kDamaged;
    cells.push_back(std::move(cell));
  }
  file.cells = std::move(cells);
  file.pixelOffsets = std::move(offsets);
  file.dataEnd = pos;
  file.checked = true;
  return StateError::kNone;
}

bool HeaderSigned(int fd) {
  uint8_t signature[12];
  return ReadAllAt(fd, 0, signature, sizeof signature) && memcmp(signature, kHeaderSignature, 12) == 0;
}

}  // namespace

const char* const kStateDamagedMessage = RowOf(StateError::kDamaged).text;
const char* const kStateWriteFailedMessage = RowOf(StateError::kWriteFailed).text;

std::string StateErrorText(StateError error, int32_t numFrames) {
  const StateErrorRow& row = RowOf(error);
  if (error != StateError::kComplete) return row.text;
  if (numFrames == 2) return row.textForTwo;
  char text[256];
  snprintf(text, sizeof text, row.text, static_cast<int>(numFrames));
  return text;
}

StateFileAccess DefaultStateFileAccess() {
  StateFileAccess access;
  // Only a full path: a relative one would mean another folder to a host
  // that has already entered it.
  const char* folder = getenv(kStateFolderSetting);
  if (folder != nullptr && folder[0] == '/') access.folder = folder;
  return access;
}

StateFile::StateFile(StateFile&& other) noexcept { *this = std::move(other); }

StateFile& StateFile::operator=(StateFile&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) close(fd);
    access = std::move(other.access);
    path = std::move(other.path);
    fd = std::exchange(other.fd, -1);
    writable = other.writable;
    device = other.device;
    inode = other.inode;
    header = std::move(other.header);
    checked = other.checked;
    cells = std::move(other.cells);
    pixelOffsets = std::move(other.pixelOffsets);
    dataEnd = other.dataEnd;
  }
  return *this;
}

StateFile::~StateFile() {
  if (fd >= 0) close(fd);
}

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


StateError OpenStateFile(StateFile& file, const StateFileAccess& access) {
  file = StateFile{};
  file.access = access;
  file.path = PathIn(access.folder, kStateFileName);
  int fd = OpenLocked(file.path, file.writable);
  if (fd < 0) return StateError::kMissing;
  file.fd = fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return StateError::kDamaged;  // a folder, a pipe, a device
  file.device = st.st_dev;
  file.inode = st.st_ino;
  uint8_t bytes[kAnimHeaderSize];
  if (!ReadAllAt(fd, 0, bytes, sizeof bytes)) return StateError::kDamaged;
  file.header = DecodeAnimHeader(bytes);
  return StateError::kNone;
}

StateError CheckStateFile(StateFile& file) {
  const AnimHeader& h = file.header;
  if (!FrameCountInRange(h) || h.framesStored < 1 || h.framesStored > h.numFrames) return StateError::kDamaged;
  // Another revision may lay its cells out otherwise: only its counts are read.
  if (h.revision == kStateRevision) {
    StateError walked = WalkStateFile(file, HeaderSigned(file.fd));
    if (walked != StateError::kNone) return walked;
  }
  if (h.framesStored == h.numFrames) return StateError::kComplete;
  if (h.revision != kStateRevision) return StateError::kOtherRevision;
  return StateError::kNone;
}

StateError ReadFirstFrame(const StateFile& file, std::vector<uint8_t>& firstFrame24) {
  if (!file.checked) return StateError::kDamaged;
  firstFrame24.assign(static_cast<size_t>(FirstFrameBytes(file.header)), 0);
  if (!ReadAllAt(file.fd, kAnimHeaderSize, firstFrame24.data(), firstFrame24.size())) return StateError::kDamaged;
  return StateError::kNone;
}

StateError ReadCellPixels(const StateFile& file, size_t index, std::vector<uint8_t>& pixels) {
  if (!file.checked || index >= file.cells.size()) return StateError::kDamaged;
  const CellRecord& cell = file.cells[index];
  pixels.assign(static_cast<size_t>(cell.w) * static_cast<size_t>(cell.h), 0);
  if (!ReadAllAt(file.fd, file.pixelOffsets[index], pixels.data(), pixels.size())) return StateError::kDamaged;
  return StateError::kNone;
}

StateError AppendCell(StateFile& file, const CellRecord& cell, const uint8_t* cellPixels) {
  if (!file.checked || file.header.framesStored >= file.header.numFrames) return StateError::kDamaged;
  // A file that is there but cannot be opened for writing (a read-only disk or
  // file) is a write failure, not a missing animation.
  if (!file.writable) return StateError::kWriteFailed;
  const StateWriteHook& hook = file.access.writeHook;
  const int64_t end = file.dataEnd;
  AnimHeader header = file.header;
  header.framesStored += 1;

  // The cell goes after the last stored one (bytes left there by an append
  // that died part-way are dropped); the header that counts it is written
  // last, so until then the file still reads as the old animation.
  auto cellBytes = EncodeCellRecord(cell);
  auto headerBytes = EncodeAnimHeader(header);
  size_t pixelBytes = static_cast<size_t>(cell.w) * static_cast<size_t>(cell.h);
  bool ok = ftruncate(file.fd, end) == 0 && WriteAllAt(hook, file.fd, end, cellBytes.data(), cellBytes.size()) &&
            WriteAll(hook, file.fd, cellPixels, pixelBytes) && fdatasync(file.fd) == 0 &&
            WriteAllAt(hook, file.fd, 0, headerBytes.data(), headerBytes.size()) && fdatasync(file.fd) == 0;
  if (!ok) {
    auto oldHeaderBytes = EncodeAnimHeader(file.header);
    if (ftruncate(file.fd, end) == 0) WriteAllAt(nullptr, file.fd, 0, oldHeaderBytes.data(), oldHeaderBytes.size());
    return StateError::kWriteFailed;
  }
  file.header = header;
  file.cells.push_back(cell);
  file.pixelOffsets.push_back(end + static_cast<int64_t>(kCellRecordSize));
  file.dataEnd = end + static_cast<int64_t>(kCellRecordSize) + static_cast<int64_t>(pixelBytes);
  return StateError::kNone;
}

StateError CreateStateFile(const StateFileAccess& access, const AnimHeader& header, const uint8_t* firstFrame24,
                           const CellRecord& cell, const uint8_t* cellPixels) {
  RemoveStaleTempFiles(access.folder, kStateTempPattern, CallStartTime());

  // The new file is written beside the old one and takes its name only when
  // every byte is on disk, so a failure keeps the animation that was there.
  // It is locked from the start: a call that finds it under the state file's
  // name waits until it is complete, and the clean-up above leaves it alone.
  std::string tempName;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    tempName = PathIn(access.folder, TempName(kStateTempPattern, long(getpid()), attempt));
    fd = CreateLockedTempFile(tempName);
    if (fd < 0 && errno != EEXIST) return StateError::kWriteFailed;
  }
  if (fd < 0) return StateError::kWriteFailed;

  auto headerBytes = EncodeAnimHeader(header);
  auto cellBytes = EncodeCellRecord(cell);
  size_t frameBytes = static_cast<size_t>(FirstFrameBytes(header));
  size_t pixelBytes = static_cast<size_t>(cell.w) * static_cast<size_t>(cell.h);
  const StateWriteHook& hook = access.writeHook;
  bool ok = WriteAll(hook, fd, headerBytes.data(), headerBytes.size()) && WriteAll(hook, fd, firstFrame24, frameBytes) &&
            WriteAll(hook, fd, cellBytes.data(), cellBytes.size()) && WriteAll(hook, fd, cellPixels, pixelBytes) &&
            fsync(fd) == 0;
  if (ok) {
    // The animation it replaces is not replaced under a call that works on it.
    const std::string path = PathIn(access.folder, kStateFileName);
    bool writable = false;
    int old = OpenLocked(path, writable);
    ok = rename(tempName.c_str(), path.c_str()) == 0;
    if (old >= 0) close(old);
  }
  if (!ok) unlink(tempName.c_str());
  ok = (close(fd) == 0) && ok;
  return ok ? StateError::kNone : StateError::kWriteFailed;
}

void DeleteStateFile(StateFile& file) {
  struct stat named;
  if (file.fd >= 0 && stat(file.path.c_str(), &named) == 0 && named.st_dev == file.device &&
      named.st_ino == file.inode)
    unlink(file.path.c_str());
}

void RemoveStateFile(const StateFileAccess& access) {
  const std::string path = PathIn(access.folder, kStateFileName);
  bool writable = false;
  int fd = OpenLocked(path, writable);
  if (fd >= 0) {
    unlink(path.c_str());
    close(fd);
  } else if (errno != ENOENT) {
    unlink(path.c_str());  // there, but not to be opened: removed all the same
  }
}

AnimationSeen SeenAnimation(const StateFile& file) {
  AnimationSeen seen;
  seen.valid = file.fd >= 0;
  seen.device = file.device;
  seen.inode = file.inode;
  seen.header = file.header;
  return seen;
}

bool IsAnimationSeen(const AnimationSeen& seen, const StateFile& file) {
  if (!seen.valid || seen.device != file.device || seen.inode != file.inode) return false;
  // Other calls may have added frames meanwhile; everything else is as it was.
  AnimHeader counted = seen.header;
  counted.framesStored = file.header.framesStored;
  return EncodeAnimHeader(counted) == EncodeAnimHeader(file.header) &&
         file.header.framesStored >= seen.header.framesStored;
}

StateError ReadStateContents(StateContents& contents, const StateFileAccess& access) {
  contents = StateContents{};
  StateFile file;
  StateError error = OpenStateFile(file, access);
  if (error != StateError::kNone) return error;
  error = WalkStateFile(file, HeaderSigned(file.fd));
  if (error != StateError::kNone) return error;
  contents.header = file.header;
  error = ReadFirstFrame(file, contents.firstFrame24);
  for (size_t i = 0; i < file.cells.size() && error == StateError::kNone; ++i) {
    StoredCell cell;
    cell.record = file.cells[i];
    error = ReadCellPixels(file, i, cell.pixels);
    contents.cells.push_back(std::move(cell));
  }
  return error;
}
