/*
 * Checks the animation state file byte by byte: a 3540-byte header, frame 1 as three bytes per
 * pixel, then cells, each a 1376-byte record followed by one byte per pixel. The fixture creates a
 * file with one cell in a folder of its own, and its helpers open, check and append to it in that
 * order. Tests either compare the raw bytes with what was written, or damage the bytes and expect
 * a certain StateError. After a refused or failed operation the file has to be the same as before,
 * so many tests keep a copy of it to compare.
 */
#include "anim/StateFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/anim/TempDir.h"

namespace {

// Reads a little-endian 32-bit integer. The top byte is widened to unsigned before the shift,
// since shifting a promoted int of 0x80 or more by 24 would run into the sign bit. Bytes FF FF FF
// FF thus give -1, as needed for numCycles.
int32_t IntAt(const std::vector<uint8_t>& b, size_t off) {
  return static_cast<int32_t>(b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24));
}

// A header whose counts fit a file just created: one frame stored out of three, which leaves room
// for two appends. The revision is not set, so the tests see the default. Marks at the first and
// last byte of the global colour table show a shift at either end.
AnimHeader SampleHeader(int w, int h) {
  AnimHeader hd;
  hd.gifFileName = "out.gif";
  hd.numFrames = 3;
  hd.framesStored = 1;
  hd.cycle = 1;
  hd.skipSimilarLocals = 1;
  hd.numCycles = -1;
  hd.width = w;
  hd.height = h;
  hd.numCols = 5;
  hd.sizeW = 0;
  hd.sizeH = 7;
  hd.paletteName = "sky";
  hd.paletteData[0] = 0x11;
  hd.transIdx = 12;
  hd.maxColors = 64;
  hd.remap = 1;
  hd.globalColorTable[0] = 0xAA;
  hd.globalColorTable[767] = 0xBB;
  hd.paletteTable[1] = 0xCC;
  hd.gifComment = "hello";
  return hd;
}

// With 9 colours the transparent flag is acceptable; together with 256 colours the file would be
// refused as damaged.
CellRecord SampleCell(int x, int y, int w, int h) {
  CellRecord c;
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  c.numCols = 9;
  c.hasRgb = 1;
  c.delay = 250;
  c.transparent = 1;
  c.disposal = 2;
  c.colorTable[256] = 0x42;
  c.comment = "cell";
  return c;
}

// A folder of its own for each test; the state file is reached through it,
// never through the current directory.
class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/agif-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    access_.folder = dir_;
  }
  void TearDown() override {
    std::error_code ec;
    // A test may end while the folder is still read-only, and its entries could not be deleted
    // then. Errors go into ec, so cleaning up throws nothing.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::string StatePath() const { return dir_ + "/" + kStateFileName; }
  std::vector<uint8_t> ReadState() const { return InTempDir::ReadFile(StatePath()); }
  void WriteState(const std::vector<uint8_t>& bytes) const { InTempDir::WriteFile(StatePath(), bytes); }
  // Writes frame 1 filled with 0x33 and one cell of the same size filled with 1. The file is then
  // 3540 + 3wh + 1376 + wh bytes long: 4980 for 4 x 4. A failed assertion leaves only this helper,
  // not the test that called it.
  void Create(int w, int h) {
    std::vector<uint8_t> frame(static_cast<size_t>(w * h * 3), 0x33);
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h), 1);
    ASSERT_EQ(CreateStateFile(access_, SampleHeader(w, h), frame.data(), SampleCell(0, 0, w, h), pixels.data()),
              StateError::kNone);
  }
  // Opens, checks and appends one cell, as Add Motion does.
  StateError Append(int x, int y, int w, int h, uint8_t value) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h), value);
    StateFile file;
    // Each step runs only if the one before it succeeded, so the caller gets the first error and a
    // file that fails its check is never written to.
    StateError error = OpenStateFile(file, access_);
    if (error == StateError::kNone) error = CheckStateFile(file);
    if (error == StateError::kNone) error = AppendCell(file, SampleCell(x, y, w, h), pixels.data());
    return error;
  }
  StateError Check() {
    StateFile file;
    StateError error = OpenStateFile(file, access_);
    return error == StateError::kNone ? CheckStateFile(file) : error;
  }
  std::string dir_;
  StateFileAccess access_;
};

}  // namespace

TEST_F(StateFileTest, HeaderAndCellFieldsSitAtTheirOffsets) {
  Create(4, 2);
  std::vector<uint8_t> b = ReadState();
  // 3540 + 24 + 1376 + 8 = 4948 bytes. Being an assertion, it also keeps the fixed offsets below
  // inside the vector.
  ASSERT_EQ(b.size(), 3540u + 4 * 2 * 3 + 1376 + 4 * 2);
  EXPECT_EQ(0, memcmp(b.data(), "KVTANIMHEAD1", 12));
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[12]), "out.gif");
  // Pairs of header offset and expected value. The first, 524, directly follows the 512-byte file
  // name field that starts at 12.
  struct { size_t offset; int32_t value; } ints[] = {
      {524, 2}, {528, 3}, {532, 1}, {544, 1}, {552, 1}, {564, -1}, {580, 4}, {584, 2}, {588, 5},
      {608, 0}, {612, 7}, {1480, 12}, {1484, 64}, {1488, 1}};
  for (auto& f : ints) EXPECT_EQ(IntAt(b, f.offset), f.value) << "offset " << f.offset;
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[616]), "sky");
  EXPECT_EQ(b[680], 0x11);
  EXPECT_EQ(b[1492], 0xAA);
  EXPECT_EQ(b[1492 + 767], 0xBB);
  // The palette table starts at 2260, right behind the 768 bytes of the global table at 1492, so
  // its index 1 is at 2261.
  EXPECT_EQ(b[2261], 0xCC);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[3028]), "hello");
  // Every byte that no field names is zero.
  for (size_t off : {536u, 540u, 548u, 556u, 560u, 568u, 572u, 576u, 592u, 596u, 600u, 604u})
    EXPECT_EQ(IntAt(b, off), 0) << "reserved at " << off;

  EXPECT_EQ(b[3540], 0x33);  // frame 1
  // The first cell follows the 4 * 2 * 3 = 24 bytes of frame 1, at 3564.
  size_t cell = 3540 + 24;
  EXPECT_EQ(0, memcmp(&b[cell], "KVTANIMCELL2", 12));
  struct { size_t offset; int32_t value; } cellInts[] = {
      {12, 0}, {16, 0}, {20, 4}, {24, 2}, {28, 9}, {60, 1}, {64, 250}, {88, 1}, {92, 2}};
  for (auto& f : cellInts) EXPECT_EQ(IntAt(b, cell + f.offset), f.value) << "cell offset " << f.offset;
  // The integers between the named fields, at 32 to 56 here and at 68 to 84 in the next loop, have
  // to stay zero.
  for (size_t off = 32; off < 60; off += 4) EXPECT_EQ(IntAt(b, cell + off), 0);
  for (size_t off = 68; off < 88; off += 4) EXPECT_EQ(IntAt(b, cell + off), 0);
  // The cell's colour table starts at 96 and takes 768 bytes, which puts the comment at 864.
  EXPECT_EQ(b[cell + 96 + 256], 0x42);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[cell + 864]), "cell");
  EXPECT_EQ(b[cell + 1376], 1);
}

TEST_F(StateFileTest, LongTextsAreCutInsideTheirFields) {
  AnimHeader h = SampleHeader(1, 1);
  h.gifFileName = std::string(600, 'a');
  h.paletteName = std::string(80, 'p');
  auto bytes = EncodeAnimHeader(h);
  AnimHeader back = DecodeAnimHeader(bytes.data());
  EXPECT_EQ(back.gifFileName, std::string(511, 'a'));
  EXPECT_EQ(back.paletteName, std::string(63, 'p'));
  // Byte 523 is the last of the name field. It stays zero as the terminator, so 511 of the 600
  // characters survive.
  EXPECT_EQ(bytes[12 + 511], 0);
  EXPECT_EQ(bytes[524], 2);  // the revision after it is intact
}

TEST_F(StateFileTest, CreateAppendAndReadEverything) {
  Create(6, 4);
  const size_t created = 3540 + 6 * 4 * 3 + 1376 + 6 * 4;
  EXPECT_EQ(ReadState().size(), created);

  std::vector<uint8_t> before = ReadState();
  // The cell reaches past the 6 x 4 frame: it starts at x = -2 and its rows 3 and 4 go below the
  // last row, 3. Such positions are accepted.
  ASSERT_EQ(Append(-2, 3, 5, 2, 7), StateError::kNone);
  std::vector<uint8_t> after = ReadState();
  EXPECT_EQ(after.size(), created + 1376 + 10);
  // Only the count changed in what was there before.
  for (size_t i = 0; i < before.size(); ++i) {
    // Bytes 532 to 535 hold framesStored, which goes from 1 to 2.
    if (i >= 532 && i < 536) continue;
    ASSERT_EQ(before[i], after[i]) << "byte " << i;
  }

  ASSERT_EQ(Append(1, 1, 1, 1, 3), StateError::kNone);
  StateContents all;
  ASSERT_EQ(ReadStateContents(all, access_), StateError::kNone);
  // One frame from the create and two appends reach the header's numFrames of 3, which is why the
  // append at the end is refused.
  EXPECT_EQ(all.header.framesStored, 3);
  ASSERT_EQ(all.cells.size(), 3u);
  EXPECT_EQ(all.cells[1].record.x, -2);
  EXPECT_EQ(all.cells[1].record.comment, "cell");
  EXPECT_EQ(all.cells[1].pixels, std::vector<uint8_t>(10, 7));
  EXPECT_EQ(all.cells[2].pixels, std::vector<uint8_t>(1, 3));
  EXPECT_EQ(all.firstFrame24, std::vector<uint8_t>(72, 0x33));
  // A complete animation takes no more cells.
  EXPECT_EQ(Append(0, 0, 1, 1, 0), StateError::kComplete);
}

TEST_F(StateFileTest, TheHandleKnowsWhatItAppended) {
  Create(3, 3);
  std::vector<uint8_t> pixels(4, 1);
  StateFile file;
  ASSERT_EQ(OpenStateFile(file, access_), StateError::kNone);
  ASSERT_EQ(CheckStateFile(file), StateError::kNone);
  ASSERT_EQ(AppendCell(file, SampleCell(1, 1, 2, 2), pixels.data()), StateError::kNone);
  // The open handle is updated by the append itself, so the caller need not open the file again to
  // read the new cell.
  EXPECT_EQ(file.header.framesStored, 2);
  ASSERT_EQ(file.cells.size(), 2u);
  std::vector<uint8_t> back;
  // Index 1 is the appended cell; index 0 is the one written by the create.
  ASSERT_EQ(ReadCellPixels(file, 1, back), StateError::kNone);
  EXPECT_EQ(back, pixels);
  // dataEnd has moved past the new cell: 3540 + 27 + 1376 + 9 + 1376 + 4 = 6332.
  EXPECT_EQ(file.dataEnd, static_cast<int64_t>(ReadState().size()));
}

// Each write is allowed only so many bytes in all; then it fails.
static size_t gBudget = 0;
// Returns how many of n bytes may be written and takes them off the budget, which all calls share.
// With a budget of 3600, a request for 3540 is granted in full and a following one for 75 gets
// only 60.
static size_t BudgetHook(size_t n) {
  size_t allowed = std::min(n, gBudget);
  gBudget -= allowed;
  return allowed;
}

TEST_F(StateFileTest, FailedWritesKeepTheOldFile) {
  Create(5, 5);
  std::vector<uint8_t> original = ReadState();
  const size_t createSize = original.size();
  // The whole file takes 5016 bytes. The budgets stop the create at once, inside the header, right
  // after it, inside frame 1 and one byte before the end.
  for (size_t budget : {size_t{0}, size_t{100}, size_t{3540}, size_t{3600}, createSize - 1}) {
    gBudget = budget;
    // The hook goes into a copy, so access_ itself stays without one.
    StateFileAccess cut = access_;
    cut.writeHook = BudgetHook;
    std::vector<uint8_t> frame(75, 9);
    std::vector<uint8_t> pixels(25, 2);
    StateError created = CreateStateFile(cut, SampleHeader(5, 5), frame.data(), SampleCell(0, 0, 5, 5), pixels.data());
    EXPECT_EQ(created, StateError::kWriteFailed) << budget;
    EXPECT_EQ(ReadState(), original) << "create with budget " << budget;
  }
  // The cell takes 1376 + 4 = 1380 bytes. The first four budgets fail within it; the last lets it
  // through whole and fails in what is written afterwards, so even a complete cell has to be taken
  // back.
  for (size_t budget : {size_t{0}, size_t{10}, size_t{1376}, size_t{1376 + 3}, size_t{1376 + 4 + 100}}) {
    // Set anew in each round, as the hook has used up the previous budget.
    gBudget = budget;
    access_.writeHook = BudgetHook;
    StateError appended = Append(1, 1, 2, 2, 5);
    // Append works through access_, so the hook is taken off again before anything else uses it.
    access_.writeHook = nullptr;
    EXPECT_EQ(appended, StateError::kWriteFailed) << budget;
    EXPECT_EQ(ReadState(), original) << "append with budget " << budget;
  }
  // No temporary file is left behind.
  size_t entries = 0;
  // The comparison adds 1 for each entry that is not the state file.
  for (auto& e : std::filesystem::directory_iterator(dir_)) entries += e.path().filename() != kStateFileName;
  EXPECT_EQ(entries, 0u);
}

TEST_F(StateFileTest, TemporaryFilesOfKilledCreatesAreRemovedByTheNextCreate) {
  // One left by a create that died, and one that a create still running holds locked.
  const std::string stale = dir_ + "/.KVTAGIF1.DAT.99999.0.tmp", busy = dir_ + "/.KVTAGIF1.DAT.99998.0.tmp";
  InTempDir::WriteFile(stale, std::vector<uint8_t>(10, 1));
  InTempDir::WriteFile(busy, std::vector<uint8_t>(10, 2));
  const std::string other = dir_ + "/.out.gif.1.tmp";  // not of this kind
  InTempDir::WriteFile(other, std::vector<uint8_t>(3, 3));
  int held = open(busy.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file description, so another open of the same file conflicts
  // with it even within this process. That lets the test play the part of a second, running
  // create.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  // Both files get the same time, 1000 seconds after the epoch. Their age is therefore equal, and
  // only the lock can spare the busy one.
  struct timespec past[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), past, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, busy.c_str(), past, 0), 0);
  Create(2, 2);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(busy));
  EXPECT_TRUE(std::filesystem::exists(other));
  // Closing the descriptor releases the lock, so it has to stay open until the checks are done.
  close(held);
}

TEST_F(StateFileTest, TrailingBytesOfAnAppendThatDiedAreDropped) {
  Create(2, 2);
  std::vector<uint8_t> b = ReadState();
  b.resize(b.size() + 700, 0xEE);  // a cell written in part, header never updated
  WriteState(b);
  ASSERT_EQ(Append(0, 0, 1, 1, 1), StateError::kNone);
  StateContents all;
  ASSERT_EQ(ReadStateContents(all, access_), StateError::kNone);
  ASSERT_EQ(all.cells.size(), 2u);
  EXPECT_EQ(all.cells[1].record.w, 1);
  // The new cell starts where the first one ends, over the leftover bytes. Had it been added
  // behind them, the file would be 700 bytes longer than these 6309.
  EXPECT_EQ(ReadState().size(), 3540u + 12 + 1376 + 4 + 1376 + 1);
}

TEST_F(StateFileTest, DamagedFilesAreRefusedAndLeftAlone) {
  Create(4, 4);
  const std::vector<uint8_t> good = ReadState();
  // The cell record starts behind the 4 * 4 * 3 = 48 bytes of frame 1.
  const size_t cell = 3540 + 48;
  // Decodes the good header, changes it and encodes it back over a copy, so each case differs from
  // a valid file only in what it names. The change is a plain function pointer, which a lambda
  // without captures converts to.
  auto withHeader = [&](void (*change)(AnimHeader&)) {
    std::vector<uint8_t> b = good;
    AnimHeader h = DecodeAnimHeader(b.data());
    change(h);
    auto bytes = EncodeAnimHeader(h);
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
  };
  auto withCell = [&](void (*change)(CellRecord&)) {
    std::vector<uint8_t> b = good;
    CellRecord c = DecodeCellRecord(b.data() + cell);
    change(c);
    auto bytes = EncodeCellRecord(c);
    std::copy(bytes.begin(), bytes.end(), b.begin() + cell);
    return b;
  };
  // The file has one cell, numFrames 3 and sample values within their limits. Each case breaks one
  // rule: a length, a count, a side, a colour count, the disposal or a signature.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"frame 1 cut short", std::vector<uint8_t>(good.begin(), good.begin() + 3560)},
      {"cell pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"numFrames 1", withHeader([](AnimHeader& h) { h.numFrames = 1; })},
      {"numFrames 100", withHeader([](AnimHeader& h) { h.numFrames = 100; })},
      {"framesStored 0", withHeader([](AnimHeader& h) { h.framesStored = 0; })},
      {"framesStored above numFrames", withHeader([](AnimHeader& h) { h.framesStored = 4; })},
      {"framesStored claims a cell that is not there", withHeader([](AnimHeader& h) { h.framesStored = 2; })},
      {"width 0", withHeader([](AnimHeader& h) { h.width = 0; })},
      {"height negative", withHeader([](AnimHeader& h) { h.height = -4; })},
      {"frame larger than the file", withHeader([](AnimHeader& h) { h.width = 60000; })},
      {"cell width 0", withCell([](CellRecord& c) { c.w = 0; })},
      {"cell height negative", withCell([](CellRecord& c) { c.h = -1; })},
      {"cell larger than the file", withCell([](CellRecord& c) { c.w = 60000; })},
      {"header numCols 0", withHeader([](AnimHeader& h) { h.numCols = 0; })},
      {"header numCols 257", withHeader([](AnimHeader& h) { h.numCols = 257; })},
      {"cell numCols 0", withCell([](CellRecord& c) { c.numCols = 0; })},
      {"cell numCols 257", withCell([](CellRecord& c) { c.numCols = 257; })},
      {"disposal 4", withCell([](CellRecord& c) { c.disposal = 4; })},
      {"disposal negative", withCell([](CellRecord& c) { c.disposal = -1; })},
      {"256 colours and transparent pixels", withCell([](CellRecord& c) { c.numCols = 256, c.transparent = 1; })},
      {"width limit negative", withHeader([](AnimHeader& h) { h.sizeW = -1; })},
      {"height limit negative", withHeader([](AnimHeader& h) { h.sizeH = -1; })},
      {"header signature", [&] { auto b = good; b[11] = '2'; return b; }()},
      {"cell signature", [&] { auto b = good; b[cell + 11] = '1'; return b; }()},
      // Sides past 16 bits in a file long enough to hold them.
      {"width 65536", [&] {
         auto b = withHeader([](AnimHeader& h) { h.width = 65536, h.height = 1; });
         // A 65536 x 1 frame needs 196608 bytes and 48 are there, so 196560 zeros go in right
         // behind the header. The cell moves back with them and the length fits again, which
         // leaves the side as the only reason to refuse the file.
         b.insert(b.begin() + 3540, size_t{65536 * 3 - 48}, 0);
         return b;
       }()},
      {"height 65536", [&] {
         auto b = withHeader([](AnimHeader& h) { h.width = 1, h.height = 65536; });
         b.insert(b.begin() + 3540, size_t{65536 * 3 - 48}, 0);
         return b;
       }()},
      {"cell height 65536", [&] {
         auto b = withCell([](CellRecord& c) { c.w = 1, c.h = 65536; });
         // The cell now needs 65536 pixel bytes and has 16, so 65520 are added at the end, where
         // its pixels are the last data.
         b.resize(b.size() + 65536 - 16, 0);
         return b;
       }()},
      {"cell width 65536", [&] {
         auto b = withCell([](CellRecord& c) { c.w = 65536, c.h = 1; });
         b.resize(b.size() + 65536 - 16, 0);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    WriteState(c.bytes);
    EXPECT_EQ(Check(), StateError::kDamaged) << c.what;
    StateContents all;
    EXPECT_EQ(ReadStateContents(all, access_), StateError::kDamaged) << c.what;
    // The append must stop at the check, before it writes anything; the comparison below would
    // show a single changed byte.
    EXPECT_EQ(Append(0, 0, 1, 1, 0), StateError::kDamaged) << c.what;
    EXPECT_EQ(ReadState(), c.bytes) << c.what;
  }
}

// What the opening checks say, in their order: a damaged file is told as
// damaged whatever its counts say; a file of another revision is told by its
// count or its revision, as its layout may differ.
TEST_F(StateFileTest, TheOpeningChecksTellDamageFirst) {
  Create(4, 4);
  const std::vector<uint8_t> good = ReadState();
  // Takes the bytes by value, so a case can start from the good file or from the one with the
  // foreign signature without changing either.
  auto withHeader = [&](std::vector<uint8_t> b, void (*change)(AnimHeader&)) {
    AnimHeader h = DecodeAnimHeader(b.data());
    change(h);
    auto bytes = EncodeAnimHeader(h);
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
  };
  // Claims three stored frames although the file holds one cell.
  auto complete = [](AnimHeader& h) { h.framesStored = h.numFrames; };
  std::vector<uint8_t> foreign = good;
  foreign[0] = 'X';
  // The cases show which check wins. With the count claiming all frames, the current revision is
  // damaged because cells are missing, while revision 1 is reported as complete. A foreign
  // signature counts only in the current revision, but a frame count outside 2 to 99 is damaged in
  // both.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    StateError expected;
  } cases[] = {
      {"in progress", good, StateError::kNone},
      {"zero-filled", std::vector<uint8_t>(good.size(), 0), StateError::kDamaged},
      {"zero-filled header only", std::vector<uint8_t>(3540, 0), StateError::kDamaged},
      {"complete but cut short", withHeader(good, complete), StateError::kDamaged},
      {"complete and whole, of another revision",
       withHeader(good, [](AnimHeader& h) { h.framesStored = h.numFrames, h.revision = 1; }), StateError::kComplete},
      {"another revision, frames missing", withHeader(good, [](AnimHeader& h) { h.revision = 1; }),
       StateError::kOtherRevision},
      {"another revision told before a foreign signature",
       withHeader(foreign, [](AnimHeader& h) { h.revision = 3; }), StateError::kOtherRevision},
      {"not a state file: header signature", foreign, StateError::kDamaged},
      // The frame count's range, 2..99, in both revisions' checks.
      {"99 frames", withHeader(good, [](AnimHeader& h) { h.numFrames = 99; }), StateError::kNone},
      {"100 frames", withHeader(good, [](AnimHeader& h) { h.numFrames = 100; }), StateError::kDamaged},
      {"2 frames", withHeader(good, [](AnimHeader& h) { h.numFrames = 2, h.framesStored = 1; }), StateError::kNone},
      {"1 frame", withHeader(good, [](AnimHeader& h) { h.numFrames = 1, h.framesStored = 1; }), StateError::kDamaged},
      {"99 frames, another revision", withHeader(good, [](AnimHeader& h) { h.numFrames = 99, h.revision = 1; }),
       StateError::kOtherRevision},
      {"100 frames, another revision", withHeader(good, [](AnimHeader& h) { h.numFrames = 100, h.revision = 1; }),
       StateError::kDamaged},
      {"1 frame, another revision",
       withHeader(good, [](AnimHeader& h) { h.numFrames = 1, h.framesStored = 1, h.revision = 1; }),
       StateError::kDamaged},
  };
  for (const Case& c : cases) {
    WriteState(c.bytes);
    EXPECT_EQ(Check(), c.expected) << c.what;
    EXPECT_EQ(ReadState(), c.bytes) << c.what;
  }
  // Two frames have a wording of their own; other counts are named by number.
  EXPECT_EQ(StateErrorText(StateError::kComplete, 2), "You have already added both frames.");
  EXPECT_EQ(StateErrorText(StateError::kComplete, 5), "You have already added all 5 frames.");
}

TEST_F(StateFileTest, MissingFileAndRemove) {
  EXPECT_EQ(Check(), StateError::kMissing);
  Create(1, 1);
  RemoveStateFile(access_);
  EXPECT_FALSE(std::filesystem::exists(StatePath()));
  RemoveStateFile(access_);  // nothing there: no complaint
  EXPECT_EQ(Check(), StateError::kMissing);
}

TEST_F(StateFileTest, NotAPlainFileIsDamagedAndNeverWaitedOn) {
  // A plain open of a FIFO for reading blocks until some process opens it for writing. None does
  // here, so a check that waited would hang the test.
  ASSERT_EQ(mkfifo(StatePath().c_str(), 0600), 0);
  EXPECT_EQ(Check(), StateError::kDamaged);
  // The directory takes the same path, so the FIFO has to go first.
  unlink(StatePath().c_str());
  ASSERT_EQ(mkdir(StatePath().c_str(), 0700), 0);
  EXPECT_EQ(Check(), StateError::kDamaged);
}

TEST_F(StateFileTest, ReadOnlyFolderReportsAWriteFailure) {
  // Permission bits do not stop root, so the create would succeed and the expectation fail.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Without write permission on the folder no new file can be made in it, so the create fails
  // before there is any state file.
  chmod(dir_.c_str(), 0500);
  std::vector<uint8_t> frame(3, 0), pixels(1, 0);
  EXPECT_EQ(CreateStateFile(access_, SampleHeader(1, 1), frame.data(), SampleCell(0, 0, 1, 1), pixels.data()),
            StateError::kWriteFailed);
  chmod(dir_.c_str(), 0700);
}
