// The working precision of the quantizer's pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What each input component value has become after the precision reductions
// so far. Every component is rewritten by the same rule, so one table stands
// for a whole reduced copy of the image: reduced pixel = scale of each input
// component, and the caller's pixels are never touched.
using ComponentScale = std::array<uint8_t, 256>;

ComponentScale FullPrecision();

// Every value v becomes v * newMax / oldMax, truncating.
void ReducePrecision(ComponentScale& scale, int oldMax, int newMax);
