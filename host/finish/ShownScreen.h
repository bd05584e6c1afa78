// The screen as a viewer paints it, frame after frame, with the disposals the
// frames carry: what the next frame is painted over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/finish/GifRecords.h"

// A pixel no frame has painted, or one a disposal cleared.
constexpr uint32_t kNothingShown = 0xFF000000u;

struct ShownScreen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB or kNothingShown, top row first
  int lastDisposal = 0;          // of the frame last painted
};

ShownScreen EmptyScreen(int width, int height);

// Paints the frame's opaque pixels, then applies its disposal: cleared for
// background, back as it was for previous, else left. With `forRows`, bands
// of rows are painted side by side.
using RowsSideBySide = std::function<void(size_t count, const std::function<void(size_t)>& task)>;
void Show(const GifRecordFrame& f, ShownScreen& screen, const RowsSideBySide& forRows = nullptr);
