// The fields of the Animated GIF from Layers dialog, what they mean as agif
// build's options, and how GIMP keeps them from one call to the next
// (gimp_set_data under the procedure's name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gimp/LayerTags.h"

constexpr const char* kFromLayersProcedure = "plug-in-agif-from-layers";

struct FromLayersEntries {
  std::string file;           // the GIF; "" until the first call: the image's name with .gif
  int loops = -1;             // -1 plays for ever
  int delayMs = 100;          // a layer whose name gives no (NNNms)
  bool replace = false;       // a layer whose name gives neither (combine) nor (replace)
  int maxColors = 256;
  bool sharedPalette = false;
  std::string more;           // further agif build options, as typed
};

// The options text the entries stand for (the file goes apart).
std::string OptionsOf(const FromLayersEntries& entries);
// How a layer without a disposal tag goes.
LayerDisposal UntaggedDisposal(const FromLayersEntries& entries);

std::vector<uint8_t> EncodeFromLayers(const FromLayersEntries& entries);
// False (and `entries` as they were) when `bytes` are not what EncodeFromLayers made.
bool DecodeFromLayers(const std::vector<uint8_t>& bytes, FromLayersEntries& entries);
