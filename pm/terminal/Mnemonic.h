// Control texts carry their mnemonic as "~" before the letter ("C~reate").
// The terminal shows the text without the tilde and underlines the letter.
#pragma once

#include <string>

struct TermLabel {
  std::string text;  // as shown, without the tilde
  int mnemonic;      // index of the underlined character in `text`, -1 when none
};

TermLabel TermSplitMnemonic(const std::string& raw);

// The mnemonic letter in lower case, 0 when the text has none.
char TermMnemonicLetter(const std::string& raw);
