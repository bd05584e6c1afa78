#include "host/finish/TableChoice.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "gif/Lzw.h"

namespace {

constexpr size_t kMaxColors = 256;

// The colours a frame's opaque pixels show, in the order of their indices,
// each once, and the indices that show them.
struct FrameColors {
  std::vector<uint32_t> colors;
  std::vector<bool> usedIndex;  // 256 flags
};

FrameColors ColorsOf(const GifRecordFrame& f) {
  FrameColors fc;
  fc.usedIndex.assign(kMaxColors, false);
  for (uint8_t p : f.pixels)
    if (static_cast<int>(p) != f.transparent) fc.usedIndex[p] = true;
  std::unordered_set<uint32_t> seen;
  for (size_t i = 0; i < kMaxColors; ++i)
    if (fc.usedIndex[i] && seen.insert(f.colors[i]).second) fc.colors.push_back(f.colors[i]);
  return fc;
}

int CodeSizeFor(int bits) { return bits < 2 ? 2 : bits; }

std::vector<uint8_t> Code(int codeSize, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> coded;
  LzwCompress(codeSize + 1, coded, pixels.data(), pixels.size());
  return coded;
}

// The frame's pixels through `map` (old index to new), transparent ones to `transparent`.
std::vector<uint8_t> Remap(const GifRecordFrame& f, const std::vector<int>& map, int transparent) {
  std::vector<uint8_t> out(f.pixels.size());
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    const int p = f.pixels[i];
    out[i] = static_cast<uint8_t>(p == f.transparent ? transparent : map[static_cast<size_t>(p)]);
  }
  return out;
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
    if (records.frames[i].transparent != -1 && colors[i].colors.size() == all.size()) spare = true;
  if (all.size() + (spare ? 1 : 0) <= room) return all;

  bool anyTransparent = false;
  for (const GifRecordFrame& f : records.frames) anyTransparent = anyTransparent || f.transparent != -1;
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
  return global;
}

// The frame on the global table, when the table holds its colours and a
// free entry for its transparency. False otherwise.
bool OnGlobal(const GifRecordFrame& f, const FrameColors& fc, const std::unordered_map<uint32_t, int>& globalIndex,
              int globalBits, FinishedFrame& out) {
  std::vector<int> map(kMaxColors, 0);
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
  out.local = false;
  out.codeSize = CodeSizeFor(globalBits);
  out.coded = Code(out.codeSize, Remap(f, map, out.transparent));
  return true;
}

// The frame on a table of its own: the indices it uses (and its transparent
// one) kept in their order, each colour once.
FinishedFrame OnLocal(const GifRecordFrame& f, const FrameColors& fc) {
  FinishedFrame out;
  out.local = true;
  std::vector<int> map(kMaxColors, 0);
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
  out.coded = Code(out.codeSize, Remap(f, map, out.transparent));
  return out;
}

size_t TableBytes(size_t colors) { return size_t{3} << TableBits(colors); }

// The frames on `global`, each on it or on its own table, whichever is the
// fewer bytes; `bytes` is the total of the tables and images.
TableChoice OnTable(const GifRecords& records, const std::vector<FrameColors>& colors,
                    const std::vector<FinishedFrame>& locals, std::vector<uint32_t> global, size_t& bytes) {
  TableChoice choice;
  choice.global = std::move(global);
  if (choice.global.empty()) choice.global.push_back(0);
  const int globalBits = TableBits(choice.global.size());
  std::unordered_map<uint32_t, int> globalIndex;
  for (size_t i = 0; i < choice.global.size(); ++i) globalIndex.emplace(choice.global[i], static_cast<int>(i));
  if (records.hasBackground) {
    const auto it = globalIndex.find(records.background);
    if (it != globalIndex.end()) choice.background = it->second;
  }
  bytes = TableBytes(choice.global.size());
  for (size_t i = 0; i < records.frames.size(); ++i) {
    const FinishedFrame& local = locals[i];
    const size_t localCost = TableBytes(local.localColors.size()) + local.coded.size();
    FinishedFrame global;
    if (OnGlobal(records.frames[i], colors[i], globalIndex, globalBits, global) && global.coded.size() <= localCost) {
      bytes += global.coded.size();
      choice.frames.push_back(std::move(global));
    } else {
      bytes += localCost;
      choice.frames.push_back(local);
    }
  }
  return choice;
}

}  // namespace

int TableBits(size_t count) {
  int bits = 1;
  while (bits < 8 && (size_t{1} << bits) < count) ++bits;
  return bits;
}

TableChoice ChooseTables(const GifRecords& records) {
  std::vector<FrameColors> colors;
  std::vector<FinishedFrame> locals;
  for (const GifRecordFrame& f : records.frames) {
    colors.push_back(ColorsOf(f));
    locals.push_back(OnLocal(f, colors.back()));
  }
  // A global table of every colour makes each frame's codes as wide as the
  // table; a smaller one, of the frames with fewest colours, can give the
  // rest narrower codes on tables of their own. The fewest bytes win.
  size_t bestBytes = 0;
  TableChoice best = OnTable(records, colors, locals, ChooseGlobal(records, colors, kMaxColors), bestBytes);
  for (size_t room = (size_t{1} << TableBits(best.global.size())) / 2, tries = 0; room >= 2 && tries < 2;
       room /= 2, ++tries) {
    size_t bytes = 0;
    TableChoice choice = OnTable(records, colors, locals, ChooseGlobal(records, colors, room), bytes);
    if (bytes < bestBytes) {
      bestBytes = bytes;
      best = std::move(choice);
    }
  }
  return best;
}
