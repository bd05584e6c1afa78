#include "pm/terminal/Mnemonic.h"

#include <cctype>

TermLabel TermSplitMnemonic(const std::string& raw) {
  TermLabel label{std::string(), -1};
  label.text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '~') {
      // Only the first tilde that has a letter after it marks the mnemonic;
      // a stray one is dropped, as the platform's controls drop it.
      if (label.mnemonic < 0 && i + 1 < raw.size() && raw[i + 1] != '~')
        label.mnemonic = static_cast<int>(label.text.size());
      continue;
    }
    label.text.push_back(raw[i]);
  }
  return label;
}

char TermMnemonicLetter(const std::string& raw) {
  TermLabel label = TermSplitMnemonic(raw);
  if (label.mnemonic < 0) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(label.text[static_cast<size_t>(label.mnemonic)])));
}
