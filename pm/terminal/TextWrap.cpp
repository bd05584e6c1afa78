/*
 * Cuts each paragraph greedily, taking as much as fits per line. An empty paragraph still gives
 * one empty line.
 */
#include "pm/terminal/TextWrap.h"

#include <algorithm>

std::vector<std::string> TermWrapText(const std::string& text, int width) {
  width = std::max(width, 1);
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    do {
      if (static_cast<int>(paragraph.size()) <= width) {
        lines.push_back(paragraph);
        break;
      }
      // A space just past the last column counts too: "hello world" at width 5 breaks at index 5.
      size_t cut = paragraph.rfind(' ', static_cast<size_t>(width));
      if (cut == std::string::npos || cut == 0) cut = static_cast<size_t>(width);
      lines.push_back(paragraph.substr(0, cut));
      // Spaces at the break are dropped, so they never start the next line.
      size_t next = cut;
      while (next < paragraph.size() && paragraph[next] == ' ') ++next;
      paragraph.erase(0, next);
    } while (!paragraph.empty());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}
