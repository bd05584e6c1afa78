#include "anim/StateFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/anim/TempDir.h"

namespace {

int32_t IntAt(const std::vector<uint8_t>& b, size_t off) {
  return static_cast<int32_t>(b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24));
}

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

class StateFileTest : public InTempDir {
 protected:
  void Create(int w, int h) {
    std::vector<uint8_t> frame(static_cast<size_t>(w * h * 3), 0x33);
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h), 1);
    ASSERT_EQ(CreateStateFile(SampleHeader(w, h), frame.data(), SampleCell(0, 0, w, h), pixels.data()), STATE_OK);
  }
  StateStatus Append(int x, int y, int w, int h, uint8_t value) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h), value);
    AnimHeader written;
    AppendUndo undo;
    return AppendCell(SampleCell(x, y, w, h), pixels.data(), written, undo);
  }
};

}  // namespace

TEST_F(StateFileTest, HeaderAndCellFieldsSitAtTheirOffsets) {
  Create(4, 2);
  std::vector<uint8_t> b = ReadFile(kStateFileName);
  ASSERT_EQ(b.size(), 3540u + 4 * 2 * 3 + 1376 + 4 * 2);
  EXPECT_EQ(0, memcmp(b.data(), "KVTANIMHEAD1", 12));
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[12]), "out.gif");
  struct { size_t offset; int32_t value; } ints[] = {
      {524, 2}, {528, 3}, {532, 1}, {544, 1}, {552, 1}, {564, -1}, {580, 4}, {584, 2}, {588, 5},
      {608, 0}, {612, 7}, {1480, 12}, {1484, 64}, {1488, 1}};
  for (auto& f : ints) EXPECT_EQ(IntAt(b, f.offset), f.value) << "offset " << f.offset;
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[616]), "sky");
  EXPECT_EQ(b[680], 0x11);
  EXPECT_EQ(b[1492], 0xAA);
  EXPECT_EQ(b[1492 + 767], 0xBB);
  EXPECT_EQ(b[2261], 0xCC);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[3028]), "hello");
  // Every byte that no field names is zero.
  for (size_t off : {536u, 540u, 548u, 556u, 560u, 568u, 572u, 576u, 592u, 596u, 600u, 604u})
    EXPECT_EQ(IntAt(b, off), 0) << "reserved at " << off;

  EXPECT_EQ(b[3540], 0x33);  // frame 1
  size_t cell = 3540 + 24;
  EXPECT_EQ(0, memcmp(&b[cell], "KVTANIMCELL2", 12));
  struct { size_t offset; int32_t value; } cellInts[] = {
      {12, 0}, {16, 0}, {20, 4}, {24, 2}, {28, 9}, {60, 1}, {64, 250}, {88, 1}, {92, 2}};
  for (auto& f : cellInts) EXPECT_EQ(IntAt(b, cell + f.offset), f.value) << "cell offset " << f.offset;
  for (size_t off = 32; off < 60; off += 4) EXPECT_EQ(IntAt(b, cell + off), 0);
  for (size_t off = 68; off < 88; off += 4) EXPECT_EQ(IntAt(b, cell + off), 0);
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
  EXPECT_EQ(bytes[12 + 511], 0);
  EXPECT_EQ(bytes[524], 2);  // the revision after it is intact
}

TEST_F(StateFileTest, CreateAppendAndReadEverything) {
  Create(6, 4);
  const size_t created = 3540 + 6 * 4 * 3 + 1376 + 6 * 4;
  EXPECT_EQ(ReadFile(kStateFileName).size(), created);

  std::vector<uint8_t> before = ReadFile(kStateFileName);
  ASSERT_EQ(Append(-2, 3, 5, 2, 7), STATE_OK);
  std::vector<uint8_t> after = ReadFile(kStateFileName);
  EXPECT_EQ(after.size(), created + 1376 + 10);
  // Only the count changed in what was there before.
  for (size_t i = 0; i < before.size(); ++i) {
    if (i >= 532 && i < 536) continue;
    ASSERT_EQ(before[i], after[i]) << "byte " << i;
  }

  ASSERT_EQ(Append(1, 1, 1, 1, 3), STATE_OK);
  StateFile all;
  ASSERT_EQ(ReadStateFile(all), STATE_OK);
  EXPECT_EQ(all.header.framesStored, 3);
  ASSERT_EQ(all.cells.size(), 3u);
  EXPECT_EQ(all.cells[1].record.x, -2);
  EXPECT_EQ(all.cells[1].record.comment, "cell");
  EXPECT_EQ(all.cells[1].pixels, std::vector<uint8_t>(10, 7));
  EXPECT_EQ(all.cells[2].pixels, std::vector<uint8_t>(1, 3));
  EXPECT_EQ(all.firstFrame24, std::vector<uint8_t>(72, 0x33));
  // A complete animation takes no more cells.
  EXPECT_EQ(Append(0, 0, 1, 1, 0), STATE_DAMAGED);
}

TEST_F(StateFileTest, UndoPutsTheFileBackAsItWas) {
  Create(3, 3);
  std::vector<uint8_t> before = ReadFile(kStateFileName);
  std::vector<uint8_t> pixels(4, 1);
  AnimHeader written;
  AppendUndo undo;
  ASSERT_EQ(AppendCell(SampleCell(0, 0, 2, 2), pixels.data(), written, undo), STATE_OK);
  EXPECT_EQ(written.framesStored, 2);
  ASSERT_EQ(UndoAppend(undo), STATE_OK);
  EXPECT_EQ(ReadFile(kStateFileName), before);
}

// Each write is allowed only so many bytes in all; then it fails.
static size_t gBudget = 0;
static size_t BudgetHook(size_t n) {
  size_t allowed = std::min(n, gBudget);
  gBudget -= allowed;
  return allowed;
}

TEST_F(StateFileTest, FailedWritesKeepTheOldFile) {
  Create(5, 5);
  std::vector<uint8_t> original = ReadFile(kStateFileName);
  const size_t createSize = original.size();
  for (size_t budget : {size_t{0}, size_t{100}, size_t{3540}, size_t{3600}, createSize - 1}) {
    gBudget = budget;
    SetStateWriteHook(BudgetHook);
    std::vector<uint8_t> frame(75, 9);
    std::vector<uint8_t> pixels(25, 2);
    StateStatus created = CreateStateFile(SampleHeader(5, 5), frame.data(), SampleCell(0, 0, 5, 5), pixels.data());
    SetStateWriteHook(nullptr);
    EXPECT_EQ(created, STATE_WRITE_FAILED) << budget;
    EXPECT_EQ(ReadFile(kStateFileName), original) << "create with budget " << budget;
  }
  for (size_t budget : {size_t{0}, size_t{10}, size_t{1376}, size_t{1376 + 3}, size_t{1376 + 4 + 100}}) {
    gBudget = budget;
    SetStateWriteHook(BudgetHook);
    StateStatus appended = Append(1, 1, 2, 2, 5);
    SetStateWriteHook(nullptr);
    EXPECT_EQ(appended, STATE_WRITE_FAILED) << budget;
    EXPECT_EQ(ReadFile(kStateFileName), original) << "append with budget " << budget;
  }
  // No temporary file is left behind.
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) entries += e.path().filename() != kStateFileName;
  EXPECT_EQ(entries, 0u);
}

TEST_F(StateFileTest, TrailingBytesOfAnAppendThatDiedAreDropped) {
  Create(2, 2);
  std::vector<uint8_t> b = ReadFile(kStateFileName);
  b.resize(b.size() + 700, 0xEE);  // a cell written in part, header never updated
  WriteFile(kStateFileName, b);
  ASSERT_EQ(Append(0, 0, 1, 1, 1), STATE_OK);
  StateFile all;
  ASSERT_EQ(ReadStateFile(all), STATE_OK);
  ASSERT_EQ(all.cells.size(), 2u);
  EXPECT_EQ(all.cells[1].record.w, 1);
  EXPECT_EQ(ReadFile(kStateFileName).size(), 3540u + 12 + 1376 + 4 + 1376 + 1);
}

TEST_F(StateFileTest, DamagedFilesAreRefusedAndLeftAlone) {
  Create(4, 4);
  const std::vector<uint8_t> good = ReadFile(kStateFileName);
  const size_t cell = 3540 + 48;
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
  };
  for (const Case& c : cases) {
    WriteFile(kStateFileName, c.bytes);
    AnimHeader h;
    StateStatus status = ReadStateHeader(h);
    if (status == STATE_OK) status = CheckStateFile(h);
    EXPECT_EQ(status, STATE_DAMAGED) << c.what;
    StateFile all;
    EXPECT_EQ(ReadStateFile(all), STATE_DAMAGED) << c.what;
    EXPECT_EQ(Append(0, 0, 1, 1, 0), STATE_DAMAGED) << c.what;
    EXPECT_EQ(ReadFile(kStateFileName), c.bytes) << c.what;
  }
}

TEST_F(StateFileTest, MissingFileAndDelete) {
  AnimHeader h;
  EXPECT_EQ(ReadStateHeader(h), STATE_MISSING);
  Create(1, 1);
  DeleteStateFile();
  EXPECT_EQ(access(kStateFileName, F_OK), -1);
  DeleteStateFile();  // nothing there: no complaint
}

TEST_F(StateFileTest, ReadOnlyFolderReportsAWriteFailure) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  chmod(".", 0500);
  std::vector<uint8_t> frame(3, 0), pixels(1, 0);
  EXPECT_EQ(CreateStateFile(SampleHeader(1, 1), frame.data(), SampleCell(0, 0, 1, 1), pixels.data()),
            STATE_WRITE_FAILED);
  chmod(".", 0700);
}
