/*
 * Turns the dialog's fields into agif build options and into bytes that can be stored and read
 * back. EncodeFromLayers writes NUL-ended NAME=VALUE entries under a version, and DecodeFromLayers
 * takes them back whole or not at all. A new field has to be added to both.
 */
#include "gimp/FromLayersEntries.h"

#include <map>

namespace {

// DecodeFromLayers refuses bytes with another version text, so change it when the stored fields
// change meaning.
constexpr const char* kVersion = "agif-from-layers 1";

// Takes an optional minus and digits. Nine characters at most keep std::stoi in range: 999999999
// fits an int. A lone "-" is refused, and `value` is set only on success.
bool NumberOf(const std::string& text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  value = std::stoi(text);
  return true;
}

}  // namespace

// The default entries give "--loops -1 --delay 100 --max-colors 256"; the typed options follow
// last, unchanged.
std::string OptionsOf(const FromLayersEntries& entries) {
  std::string options = "--loops " + std::to_string(entries.loops) + " --delay " + std::to_string(entries.delayMs) +
                        " --max-colors " + std::to_string(entries.maxColors);
  if (entries.sharedPalette) options += " --shared-palette";
  if (!entries.more.empty()) options += " " + entries.more;
  return options;
}

LayerDisposal UntaggedDisposal(const FromLayersEntries& entries) {
  return entries.replace ? LayerDisposal::kReplace : LayerDisposal::kCombine;
}

// NAME=VALUE entries, each ended by a NUL (a file name may hold any other byte).
std::vector<uint8_t> EncodeFromLayers(const FromLayersEntries& entries) {
  std::string text;
  auto add = [&text](const char* name, const std::string& value) {
    text += std::string(name) + "=" + value;
    text += '\0';
  };
  add("version", kVersion);
  add("file", entries.file);
  add("loops", std::to_string(entries.loops));
  add("delay", std::to_string(entries.delayMs));
  add("replace", entries.replace ? "1" : "0");
  add("max-colors", std::to_string(entries.maxColors));
  add("shared-palette", entries.sharedPalette ? "1" : "0");
  add("more", entries.more);
  return std::vector<uint8_t>(text.begin(), text.end());
}

bool DecodeFromLayers(const std::vector<uint8_t>& bytes, FromLayersEntries& entries) {
  std::map<std::string, std::string> values;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 0) continue;
    const std::string entry(bytes.begin() + ptrdiff_t(start), bytes.begin() + ptrdiff_t(i));
    // The first "=" splits the entry, so a value such as a file name may contain more of them.
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) return false;
    values[entry.substr(0, equals)] = entry.substr(equals + 1);
    start = i + 1;
  }
  // Bytes after the last NUL mean a cut-off entry. Empty input fails too, as its version reads as
  // "".
  if (start != bytes.size() || values["version"] != kVersion) return false;
  // Filled apart, so a bad number further down leaves the caller's entries untouched.
  FromLayersEntries read;
  read.file = values["file"];
  read.more = values["more"];
  read.replace = values["replace"] == "1";
  read.sharedPalette = values["shared-palette"] == "1";
  if (!NumberOf(values["loops"], read.loops) || !NumberOf(values["delay"], read.delayMs) ||
      !NumberOf(values["max-colors"], read.maxColors))
    return false;
  entries = read;
  return true;
}
