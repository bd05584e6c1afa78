// What the command line (or a GIMP procedure) gives for the dialogs' fields:
// unset leaves a field as the dialog shows it.
#pragma once

#include <optional>
#include <string>

struct FieldOptions {
  // Add Still (dialog 100)
  std::optional<std::string> file, frames, loops, palette, transparentIndex, sizeW, sizeH, cellComment, gifComment;
  std::optional<bool> cycle, remap, skipSimilarLocals;
  // Both dialogs
  std::optional<std::string> delay, maxColors;
  // Add Motion (dialog 200)
  std::optional<std::string> x, y, comment, dispose;  // dispose: unspecified, none, background, previous
  std::optional<bool> autoCrop, expand;
};
