// What a layer's name says about its frame, in the tags GIMP's own GIF
// export reads: "(NNNms)" the frame's delay, "(combine)" the next frame is
// drawn over this one, "(replace)" this one is cleared first.
#pragma once

#include <optional>
#include <string>

enum class LayerDisposal { kUnspecified, kCombine, kReplace };

struct LayerTags {
  std::optional<long long> delayMs;
  LayerDisposal disposal = LayerDisposal::kUnspecified;
};

// The tags of `name`, as GIMP reads them: letters in any case, spaces
// allowed inside the brackets; the first delay tag counts.
LayerTags TagsOfLayerName(const std::string& name);
