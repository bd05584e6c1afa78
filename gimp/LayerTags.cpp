#include "gimp/LayerTags.h"

#include <cctype>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

size_t SkipSpaces(const std::string& s, size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

// `word` at `i`, in any case.
bool WordAt(const std::string& s, size_t i, const char* word) {
  for (; *word != '\0'; ++word, ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != *word) return false;
  return true;
}

// The tag that opens at s[open] == '(': "NNNms", "combine" or "replace".
// Returns the index after its ')' or 0 when the bracket holds none.
size_t ReadTag(const std::string& s, size_t open, LayerTags& tags) {
  size_t i = SkipSpaces(s, open + 1);
  for (const auto& [word, disposal] :
       {std::pair{"combine", LayerDisposal::kCombine}, std::pair{"replace", LayerDisposal::kReplace}}) {
    const size_t len = std::char_traits<char>::length(word);
    if (WordAt(s, i, word)) {
      const size_t close = SkipSpaces(s, i + len);
      if (close < s.size() && s[close] == ')') {
        tags.disposal = disposal;
        return close + 1;
      }
    }
  }
  long long ms = 0;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (ms < 100000000) ms = ms * 10 + (s[i] - '0');  // far past any delay a GIF holds
    ++i, ++digits;
  }
  if (digits == 0) return 0;
  i = SkipSpaces(s, i);
  if (!WordAt(s, i, "ms")) return 0;
  i = SkipSpaces(s, i + 2);
  if (i >= s.size() || s[i] != ')') return 0;
  if (!tags.delayMs) tags.delayMs = ms;
  return i + 1;
}

}  // namespace

LayerTags TagsOfLayerName(const std::string& name) {
  LayerTags tags;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '(') continue;
    const size_t after = ReadTag(name, i, tags);
    if (after > 0) i = after - 1;
  }
  return tags;
}
