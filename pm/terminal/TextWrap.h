// Breaking a message into the lines of a box.
#pragma once

#include <string>
#include <vector>

// The lines of `text` as a box shows them: split at "\n" and wrapped at word
// boundaries to at most `width` characters; a word longer than that is cut.
std::vector<std::string> TermWrapText(const std::string& text, int width);
