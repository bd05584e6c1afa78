// Animated GIF from Layers without a running GIMP: the tags a layer's name
// gives, the frames the layers make, the dialog's entries as agif build's
// options and as GIMP keeps them, and the options text split into words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gimp/BridgeBuild.h"
#include "gimp/FromLayersEntries.h"
#include "gimp/LayerFrames.h"
#include "gimp/LayerTags.h"

namespace {

TEST(LayerTags, AsGimpsOwnExportReadsThem) {
  struct Case {
    const char* name;
    std::optional<long long> delay;
    LayerDisposal disposal;
  };
  const Case cases[] = {
      {"Background (200ms)", 200, LayerDisposal::kUnspecified},
      {"(replace) ball", std::nullopt, LayerDisposal::kReplace},
      {"frame (COMBINE)( 50 MS )", 50, LayerDisposal::kCombine},
      {"(0ms)", 0, LayerDisposal::kUnspecified},
      {"first (100ms) then (300ms)", 100, LayerDisposal::kUnspecified},
      {"(replace)(combine)", std::nullopt, LayerDisposal::kCombine},
      {"no number (ms), no bracket (12ms, (12 m s)", std::nullopt, LayerDisposal::kUnspecified},
      {"(replace it)", std::nullopt, LayerDisposal::kUnspecified},
      {"", std::nullopt, LayerDisposal::kUnspecified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayerTags tags = TagsOfLayerName(c.name);
    EXPECT_EQ(tags.delayMs, c.delay);
    EXPECT_EQ(tags.disposal, c.disposal);
  }
}

LayerPixels Layer(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t red, uint8_t alpha = 255) {
  LayerPixels layer{x, y, w, h, {}};
  layer.rgba.assign(size_t(w) * size_t(h) * 4, 0);
  for (size_t i = 0; i < layer.rgba.size(); i += 4) {
    layer.rgba[i] = red;
    layer.rgba[i + 3] = alpha;
  }
  return layer;
}

// Red (or 0 where nothing is shown) of each canvas pixel, top row first.
std::vector<int> Reds(const CanvasFrames& canvas) {
  std::vector<int> reds;
  for (size_t i = 0; i < canvas.rgba.size(); i += 4) reds.push_back(canvas.rgba[i + 3] ? canvas.rgba[i] : 0);
  return reds;
}

// A 3 x 2 canvas: each frame as a viewer shows it after the layer.
TEST(LayerFrames, CombineDrawsOverReplaceIsClearedFirst) {
  CanvasFrames canvas = StartCanvas(3, 2);
  AddLayer(canvas, Layer(0, 0, 3, 2, 10), LayerDisposal::kCombine);
  EXPECT_EQ(Reds(canvas), (std::vector<int>{10, 10, 10, 10, 10, 10}));
  // Half off the canvas, up and left; it goes before the next frame.
  LayerPixels ball = Layer(-1, -1, 2, 2, 20);
  ball.rgba[3 * 4 + 3] = 128;  // its bottom right pixel: alpha just shown
  AddLayer(canvas, ball, LayerDisposal::kReplace);
  EXPECT_EQ(Reds(canvas), (std::vector<int>{20, 10, 10, 10, 10, 10}));
  // Alpha below half shows nothing; the ball's part is cleared first.
  AddLayer(canvas, Layer(1, 1, 2, 1, 30, 127), LayerDisposal::kCombine);
  EXPECT_EQ(Reds(canvas), (std::vector<int>{0, 10, 10, 10, 10, 10}));
  // Wholly outside: nothing drawn, and its "replace" clears nothing.
  AddLayer(canvas, Layer(5, 0, 2, 2, 40), LayerDisposal::kReplace);
  AddLayer(canvas, Layer(2, 1, 1, 1, 50), LayerDisposal::kCombine);
  EXPECT_EQ(Reds(canvas), (std::vector<int>{0, 10, 10, 10, 10, 50}));
}

TEST(FromLayersEntries, OptionsAndWhatGimpKeeps) {
  FromLayersEntries entries;
  EXPECT_EQ(OptionsOf(entries), "--loops -1 --delay 100 --max-colors 256");
  EXPECT_EQ(UntaggedDisposal(entries), LayerDisposal::kCombine);
  entries.file = std::string("/tmp/a\nb\xff.gif");
  entries.loops = 3;
  entries.delayMs = 40;
  entries.replace = true;
  entries.maxColors = 64;
  entries.sharedPalette = true;
  entries.more = "--fps 12 --comment 'a = b'";
  EXPECT_EQ(OptionsOf(entries), "--loops 3 --delay 40 --max-colors 64 --shared-palette --fps 12 --comment 'a = b'");
  EXPECT_EQ(UntaggedDisposal(entries), LayerDisposal::kReplace);

  FromLayersEntries back;
  ASSERT_TRUE(DecodeFromLayers(EncodeFromLayers(entries), back));
  EXPECT_EQ(EncodeFromLayers(back), EncodeFromLayers(entries));
  // What another version kept, or nothing of ours, leaves the entries alone.
  for (const std::string& kept : {std::string("version=agif-from-layers 0", 26), std::string("loops=3")}) {
    FromLayersEntries untouched;
    untouched.loops = 7;
    EXPECT_FALSE(DecodeFromLayers(std::vector<uint8_t>(kept.begin(), kept.end()), untouched));
    EXPECT_EQ(untouched.loops, 7);
  }
}

TEST(BridgeBuild, OptionsAreSplitAsAShellSplitsWords) {
  std::vector<std::string> words;
  std::string error;
  ASSERT_TRUE(SplitOptions("--comment 'it'\\''s $HOME' --x=3  \"a b\"", words, error));
  EXPECT_EQ(words, (std::vector<std::string>{"--comment", "it's $HOME", "--x=3", "a b"}));
  ASSERT_TRUE(SplitOptions("  ", words, error));
  EXPECT_TRUE(words.empty());
  EXPECT_FALSE(SplitOptions("--comment 'open", words, error));
  EXPECT_NE(error.find("the options cannot be read"), std::string::npos);
}

}  // namespace
