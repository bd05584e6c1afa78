#include "host/finish/TableChoice.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "gif/Lzw.h"
#include "host/finish/ReadGifRecords.h"

namespace {

constexpr size_t kMaxColors = 256;

int CodeSizeFor(int bits) { return bits < 2 ? 2 : bits; }

std::vector<uint8_t> Code(int codeSize, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> coded;
  LzwCompress(codeSize + 1, coded, pixels.data(), pixels.size());
  return coded;
}

// The frame's pixels through `map` (old index to new), transparent ones to `transparent`.
std::vector<uint8_t> Remap(const GifRecordFrame& f, const std::vector<int>& map, int transparent) {
  std::vector<uint8_t> decoded;
  const std::vector<uint8_t>& pixels = PixelsOf(f, decoded);
  std::vector<uint8_t> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int p = pixels[i];
    out[i] = static_cast<uint8_t>(p == f.transparent ? transparent : map[static_cast<size_t>(p)]);
  }
  return out;
}

// The colours of the frames of fewest colours first (then those most frames
// use): a frame on the global table is coded with as few bits as its highest
// index needs, so a cursor's or a glyph's few colours go where few bits reach
// them.
std::vector<uint32_t> ByUse(std::vector<uint32_t> table, const std::vector<FrameColors>& colors) {
  std::unordered_map<uint32_t, size_t> frames, fewest;
  for (const FrameColors& fc : colors)
    for (uint32_t c : fc.colors) {
      ++frames[c];
      auto [it, added] = fewest.emplace(c, fc.colors.size());
      if (!added) it->second = std::min(it->second, fc.colors.size());
    }
  std::stable_sort(table.begin(), table.end(), [&](uint32_t a, uint32_t b) {
    return fewest[a] != fewest[b] ? fewest[a] < fewest[b] : frames[a] > frames[b];
  });
  return table;
}

// A global table of at most `room` entries: every colour when they fit (with
// a spare entry when a transparent frame shows all of them); else the
// background colour and the colours of as many frames as fit, fewest colours
// first, so those frames need no local table.
std::vector<uint32_t> ChooseGlobal(const GifRecords& records, const std::vector<FrameColors>& colors, size_t room) {
  std::vector<uint32_t> all;
  std::unordered_set<uint32_t> inAll;
  for (const FrameColors& fc : colors)
    for (uint32_t c : fc.colors)
      if (inAll.insert(c).second) all.push_back(c);
  if (records.hasBackground && inAll.insert(records.background).second) all.push_back(records.background);
  bool spare = false;
  for (size_t i = 0; i < colors.size(); ++i)
    if (colors[i].transparent && colors[i].colors.size() == all.size()) spare = true;
  if (all.size() + (spare ? 1 : 0) <= room) return ByUse(std::move(all), colors);

  bool anyTransparent = false;
  for (const FrameColors& fc : colors) anyTransparent = anyTransparent || fc.transparent;
  if (anyTransparent) --room;
  std::vector<size_t> order(colors.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return colors[a].colors.size() < colors[b].colors.size(); });
  // The background colour first, so that it keeps its colour.
  std::vector<uint32_t> global;
  std::unordered_set<uint32_t> inGlobal;
  if (records.hasBackground) {
    global.push_back(records.background);
    inGlobal.insert(records.background);
  }
  for (size_t i : order) {
    size_t added = 0;
    for (uint32_t c : colors[i].colors) added += inGlobal.count(c) == 0 ? 1 : 0;
    if (global.size() + added > room) continue;
    for (uint32_t c : colors[i].colors)
      if (inGlobal.insert(c).second) global.push_back(c);
  }
  return ByUse(std::move(global), colors);
}

// Whether the global table holds the frame's colours and a free entry for
// its transparency: what OnGlobal needs, without coding anything.
bool FitsGlobal(const GifRecordFrame& f, const FrameColors& fc, const std::unordered_map<uint32_t, int>& globalIndex,
                int globalBits) {
  for (uint32_t c : fc.colors)
    if (globalIndex.count(c) == 0) return false;
  // The frame's colours take as many entries as they are; transparency needs one more.
  return f.transparent == -1 || fc.colors.size() < (size_t{1} << globalBits);
}

// Where the frame's indices go on the global table (`map`) and the code size
// and transparent index it is coded with there, when the table holds its
// colours and a free entry for its transparency; nothing coded yet.
bool PlaceOnGlobal(const GifRecordFrame& f, const FrameColors& fc, const std::unordered_map<uint32_t, int>& globalIndex,
                   int globalBits, std::vector<int>& map, FinishedFrame& out) {
  map.assign(kMaxColors, 0);
  std::vector<bool> taken(static_cast<size_t>(1) << globalBits, false);
  for (size_t i = 0; i < kMaxColors; ++i) {
    if (!fc.usedIndex[i]) continue;
    const auto it = globalIndex.find(f.colors[i]);
    if (it == globalIndex.end()) return false;
    map[i] = it->second;
    taken[static_cast<size_t>(it->second)] = true;
  }
  out.transparent = -1;
  if (f.transparent != -1) {
    const auto free = std::find(taken.begin(), taken.end(), false);
    if (free == taken.end()) return false;
    out.transparent = static_cast<int>(free - taken.begin());
  }
  // As few bits as the highest index the frame uses needs.
  int highest = out.transparent;
  for (size_t i = 0; i < taken.size(); ++i)
    if (taken[i]) highest = std::max(highest, static_cast<int>(i));
  out.local = false;
  out.codeSize = CodeSizeFor(TableBits(static_cast<size_t>(highest) + 1));
  return true;
}

// The frame on the global table, when the table holds its colours and a
// free entry for its transparency. False otherwise.
bool OnGlobal(const GifRecordFrame& f, const FrameColors& fc, const std::unordered_map<uint32_t, int>& globalIndex,
              int globalBits, FinishedFrame& out) {
  std::vector<int> map;
  if (!PlaceOnGlobal(f, fc, globalIndex, globalBits, map, out)) return false;
  out.coded = Code(out.codeSize, Remap(f, map, out.transparent));
  return true;
}

// The frame's table of its own: the indices it uses (and its transparent
// one) kept in their order, each colour once; `map` takes each index used to
// its entry. Nothing coded yet.
FinishedFrame OwnTable(const GifRecordFrame& f, const FrameColors& fc, std::vector<int>& map) {
  FinishedFrame out;
  out.local = true;
  map.assign(kMaxColors, 0);
  std::unordered_map<uint32_t, int> index;
  for (size_t i = 0; i < kMaxColors; ++i) {
    if (static_cast<int>(i) == f.transparent) {
      out.transparent = static_cast<int>(out.localColors.size());
      out.localColors.push_back(i < f.colors.size() ? f.colors[i] : 0);
    } else if (fc.usedIndex[i]) {
      const auto [it, added] = index.emplace(f.colors[i], static_cast<int>(out.localColors.size()));
      if (added) out.localColors.push_back(f.colors[i]);
      map[i] = it->second;
    }
  }
  if (out.localColors.empty()) out.localColors.push_back(0);
  out.codeSize = CodeSizeFor(TableBits(out.localColors.size()));
  return out;
}

// Whether the frame's pixels are as read and each index they use shows a
// colour no other index used shows, so that on any table its indices are
// only renumbered one to one.
bool RenumberedOnly(const GifRecordFrame& f, const FrameColors& fc) {
  if (!f.asRead || f.readCoded.empty()) return false;
  return static_cast<size_t>(std::count(fc.usedIndex.begin(), fc.usedIndex.end(), true)) == fc.colors.size();
}

// A frame whose table was its own already, with the pixels as read, codes
// as it did: its data is kept (a photograph's frames, which no global table
// serves, are not coded again). So does one coded by our own coder whose
// own table only renumbers its indices in a table of the same size.
bool CodesAsRead(const GifRecordFrame& f, const FrameColors& fc, const FinishedFrame& own) {
  if (!f.asRead || f.readCoded.empty() || f.readCodeSize != own.codeSize) return false;
  if (f.readByOwnCoder && RenumberedOnly(f, fc) && TableBits(own.localColors.size()) == TableBits(f.colors.size()))
    return true;
  if (own.transparent != f.transparent) return false;
  std::vector<uint32_t> padded = own.localColors;
  padded.resize(size_t{1} << TableBits(padded.size()), 0);
  return padded == f.colors;
}

// The frame on a table of its own.
FinishedFrame OnLocal(const GifRecordFrame& f, const FrameColors& fc) {
  std::vector<int> map;
  FinishedFrame out = OwnTable(f, fc, map);
  if (CodesAsRead(f, fc, out)) {
    out.localColors = f.colors;
    out.transparent = f.transparent;
    out.coded = f.readCoded;
  } else {
    out.coded = Code(out.codeSize, Remap(f, map, out.transparent));
  }
  return out;
}

size_t TableBytes(size_t colors) { return size_t{3} << TableBits(colors); }

GlobalTable MakeGlobal(std::vector<uint32_t> colors, const GifRecords& screen) {
  GlobalTable global;
  global.colors = std::move(colors);
  if (global.colors.empty()) global.colors.push_back(0);
  global.bits = TableBits(global.colors.size());
  for (size_t i = 0; i < global.colors.size(); ++i) global.index.emplace(global.colors[i], static_cast<int>(i));
  if (screen.hasBackground) {
    const auto it = global.index.find(screen.background);
    if (it != global.index.end()) global.background = it->second;
  }
  return global;
}

TableTally StartTally(std::vector<uint32_t> colors, const GifRecords& screen) {
  TableTally tally;
  tally.global = MakeGlobal(std::move(colors), screen);
  tally.bytes = TableBytes(tally.global.colors.size());
  return tally;
}

}  // namespace

int TableBits(size_t count) {
  int bits = 1;
  while (bits < 8 && (size_t{1} << bits) < count) ++bits;
  return bits;
}

FrameColors ColorsOf(const GifRecordFrame& f) {
  FrameColors fc;
  fc.transparent = f.transparent != -1;
  // A frame read undecoded has its indices from its codes, and no pixels.
  fc.usedIndex = f.undecoded ? f.usedIndex : std::vector<bool>(kMaxColors, false);
  if (f.undecoded && f.transparent >= 0) fc.usedIndex[static_cast<size_t>(f.transparent)] = false;
  for (uint8_t p : f.pixels)
    if (static_cast<int>(p) != f.transparent) fc.usedIndex[p] = true;
  std::unordered_set<uint32_t> seen;
  for (size_t i = 0; i < kMaxColors; ++i)
    if (fc.usedIndex[i] && seen.insert(f.colors[i]).second) fc.colors.push_back(f.colors[i]);
  return fc;
}

std::vector<TableTally> StartTallies(const std::vector<FrameColors>& colors, const GifRecords& screen) {
  // A global table of every colour makes each frame's codes as wide as the
  // table; a smaller one, of the frames with fewest colours, can give the
  // rest narrower codes on tables of their own. The fewest bytes win.
  std::vector<TableTally> tallies;
  tallies.push_back(StartTally(ChooseGlobal(screen, colors, kMaxColors), screen));
  for (size_t room = (size_t{1} << tallies.front().global.bits) / 2, tries = 0; room >= 2 && tries < 2;
       room /= 2, ++tries)
    tallies.push_back(StartTally(ChooseGlobal(screen, colors, room), screen));
  return tallies;
}

FrameCost CostOf(const GifRecordFrame& f, const std::vector<TableTally>& tallies) {
  const FrameColors fc = ColorsOf(f);
  FrameCost cost = NoCost(tallies);
  for (size_t way : WaysToCost(f, fc, tallies)) {
    FinishedFrame coded;
    if (CodeWay(f, fc, tallies, way, coded)) AddWay(way, CostBytes(coded), cost);
  }
  return cost;
}

std::vector<size_t> WaysToCost(const GifRecordFrame& f, const FrameColors& fc, const std::vector<TableTally>& tallies) {
  std::vector<size_t> ways{kOwnTable};
  for (size_t t = 0; t < tallies.size(); ++t)
    if (FitsGlobal(f, fc, tallies[t].global.index, tallies[t].global.bits)) ways.push_back(t);
  // On a table of its own on every global table tried: its cost is the same
  // in each, so it need not be counted.
  if (ways.size() == 1) ways.clear();
  return ways;
}

bool CodeWay(const GifRecordFrame& f, const FrameColors& fc, const std::vector<TableTally>& tallies, size_t way,
             FinishedFrame& out) {
  if (way == kOwnTable) {
    out = OnLocal(f, fc);
    return true;
  }
  return OnGlobal(f, fc, tallies[way].global.index, tallies[way].global.bits, out);
}

bool OwnTableAsRead(const GifRecordFrame& f, const FrameColors& fc) {
  std::vector<int> map;
  return CodesAsRead(f, fc, OwnTable(f, fc, map));
}

std::optional<size_t> BytesWithoutCoding(const GifRecordFrame& f, const FrameColors& fc,
                                         const std::vector<TableTally>& tallies, size_t way) {
  std::vector<int> map;
  if (way == kOwnTable) {
    const FinishedFrame own = OwnTable(f, fc, map);
    if (!CodesAsRead(f, fc, own)) return std::nullopt;
    return TableBytes(f.colors.size()) + f.readCoded.size();
  }
  if (!f.readByOwnCoder || !RenumberedOnly(f, fc)) return std::nullopt;
  FinishedFrame placed;
  if (!PlaceOnGlobal(f, fc, tallies[way].global.index, tallies[way].global.bits, map, placed) ||
      placed.codeSize != f.readCodeSize)
    return std::nullopt;
  return f.readCoded.size();
}

size_t CostBytes(const FinishedFrame& coded) {
  return (coded.local ? TableBytes(coded.localColors.size()) : 0) + coded.coded.size();
}

FrameCost NoCost(const std::vector<TableTally>& tallies) {
  FrameCost cost;
  cost.onGlobal.assign(tallies.size(), SIZE_MAX);
  return cost;
}

void AddWay(size_t way, size_t bytes, FrameCost& cost) {
  if (way == kOwnTable)
    cost.local = bytes;
  else
    cost.onGlobal[way] = bytes;
}

void AddCost(const FrameCost& cost, std::vector<TableTally>& tallies) {
  for (size_t i = 0; i < tallies.size(); ++i) {
    const bool on = cost.onGlobal[i] <= cost.local;
    tallies[i].bytes += on ? cost.onGlobal[i] : cost.local;
    tallies[i].onGlobal.push_back(on);
  }
}

void TallyFrame(const GifRecordFrame& f, std::vector<TableTally>& tallies) { AddCost(CostOf(f, tallies), tallies); }

const TableTally& BestTally(const std::vector<TableTally>& tallies) {
  size_t best = 0;
  for (size_t i = 1; i < tallies.size(); ++i)
    if (tallies[i].bytes < tallies[best].bytes) best = i;
  return tallies[best];
}

FinishedFrame CodeFrame(const GifRecordFrame& f, const GlobalTable& global, bool onGlobal) {
  return CodeFrame(f, ColorsOf(f), global, onGlobal);
}

FinishedFrame CodeFrame(const GifRecordFrame& f, const FrameColors& fc, const GlobalTable& global, bool onGlobal) {
  FinishedFrame out;
  if (onGlobal && OnGlobal(f, fc, global.index, global.bits, out)) return out;
  return OnLocal(f, fc);
}

size_t LocalBytes(const GifRecordFrame& f) {
  const FinishedFrame local = OnLocal(f, ColorsOf(f));
  return TableBytes(local.localColors.size()) + local.coded.size();
}
