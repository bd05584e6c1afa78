// The palette file and the dialog number rule.
//
// Input: one byte choosing a number field, two bytes of transparent index, the
// palette name up to a newline, the number text up to a newline, then the
// palette file's bytes. The palette is written as PALETTE/<name>.PAL whenever
// such a file can exist, loaded by name, turned into a colour table and
// compacted; every result is checked against what the rules say it must be.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "frame/Palette.h"
#include "plugin/Fields.h"
#include "tests/fuzz/ScratchDir.h"

namespace {

void Fail(const char* what) {
  fprintf(stderr, "palette/number fuzz: %s\n", what);
  std::abort();
}

struct NumberField {
  int32_t low, high;
  std::optional<int32_t> blank;  // what an empty field gives; none: invalid
};

// The number fields of both dialogs, and two ranges at the edges of 32 bits.
constexpr NumberField kFields[] = {
    {0, 655350, std::nullopt},         // delay
    {-1, 65535, std::nullopt},         // number of cycles (0 is refused by the action)
    {1, INT32_MAX, 0},                 // size
    {0, 199, -1},                      // transparent index
    {4, 256, -1},                      // max colours
    {INT32_MIN, INT32_MAX, std::nullopt},  // position
    {INT32_MIN, INT32_MAX, 7},
    {-5, -1, 3},
};

// The rule written out plainly: "%d"-style conversion, then the range, then
// the blank rule.
std::optional<int32_t> ExpectedNumber(const std::string& text, const NumberField& f) {
  if (f.blank.has_value() && text.empty()) return f.blank;
  size_t i = 0;
  while (i < text.size() && strchr(" \t\n\v\f\r", text[i]) != nullptr && text[i] != '\0') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  int64_t value = 0;
  bool huge = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > (int64_t{1} << 40)) huge = true, value = int64_t{1} << 40;
  }
  if (negative) value = -value;
  if (huge || value < f.low || value > f.high) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool NameStaysInFolder(const std::string& name) {
  return name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::tuple<uint8_t, uint8_t, uint8_t> Entry(const ColorTable& t, int i) {
  return {TableRed(t, i), TableGreen(t, i), TableBlue(t, i)};
}

void CheckCompaction(const NamedPalette& palette, int index) {
  const ColorTable original = PaletteToColorTable(palette);
  for (int i = 0; i < 256; ++i) {
    const size_t e = static_cast<size_t>(i < 200 ? i : 0);
    if (Entry(original, i) != std::make_tuple(palette[4 * e + 2], palette[4 * e + 1], palette[4 * e]))
      Fail("PaletteToColorTable put a colour in the wrong place");
  }
  std::set<std::tuple<uint8_t, uint8_t, uint8_t>> distinct;
  for (int i = 0; i < 256; ++i) distinct.insert(Entry(original, i));
  const auto kept = Entry(original, index);

  ColorTable table = original;
  int count = -1;
  int moved = index;
  CompactPalette(table, count, moved);
  if (count != static_cast<int>(distinct.size())) Fail("wrong count of distinct colours");
  for (int i = 0; i + 1 < count; ++i) {
    uint8_t a[3], b[3];
    std::tie(a[0], a[1], a[2]) = Entry(table, i);
    std::tie(b[0], b[1], b[2]) = Entry(table, i + 1);
    if (cmp_clrs(a, b) >= 0) Fail("compacted colours are not strictly ascending");
  }
  std::set<std::tuple<uint8_t, uint8_t, uint8_t>> compacted;
  for (int i = 0; i < count; ++i) compacted.insert(Entry(table, i));
  if (compacted != distinct) Fail("compaction lost or invented a colour");
  if (moved < 0 || moved >= count || Entry(table, moved) != kept) Fail("the index did not follow its colour");
  for (int i = count; i < 256; ++i)
    if (Entry(table, i) != Entry(original, i)) Fail("entries past the count were changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetFuzzScratchDir();
  if (size < 3) return 0;
  const NumberField& field = kFields[data[0] % (sizeof kFields / sizeof kFields[0])];
  const int index = (data[1] | (data[2] << 8)) % 256;
  const char* p = reinterpret_cast<const char*>(data + 3);
  const char* end = reinterpret_cast<const char*>(data + size);
  const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
  std::string name(p, nl ? nl : end);
  p = nl ? nl + 1 : end;
  nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
  std::string number(p, nl ? nl : end);
  p = nl ? nl + 1 : end;
  const size_t paletteBytes = std::min<size_t>(static_cast<size_t>(end - p), 1000);
  // A dialog field holds no NUL: its text ends at the first one.
  name = name.c_str();
  number = number.c_str();

  // The number rule.
  const std::optional<int32_t> got = ParseDialogNumber(number.c_str(), field.low, field.high, field.blank);
  if (got != ExpectedNumber(number, field)) Fail("the number rule gave another value");

  // The palette file, wherever a file of that name can be made inside PALETTE/.
  bool written = false;
  if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.size() <= 200) {
    std::filesystem::create_directory("PALETTE");
    const std::string path = "PALETTE/" + name + ".PAL";
    if (FILE* f = fopen(path.c_str(), "wb")) {
      written = fwrite(p, 1, paletteBytes, f) == paletteBytes;
      written = (fclose(f) == 0) && written;
    }
  }
  NamedPalette palette;
  palette.fill(0xA5);
  const bool found = LoadNamedPalette(name, palette);
  if (name.empty()) {
    if (!found) Fail("an empty name is no palette and must succeed");
    return 0;
  }
  if (!NameStaysInFolder(name)) {
    if (found) Fail("a name leaving the PALETTE folder was opened");
    return 0;
  }
  if (found != written) Fail(found ? "a palette was found that was never written" : "a written palette was not found");
  if (!found) return 0;
  NamedPalette expected{};
  memcpy(expected.data(), p, std::min<size_t>(paletteBytes, expected.size()));
  if (palette != expected) Fail("the palette bytes differ from the file (short files read as zero)");
  CheckCompaction(palette, index);
  return 0;
}
