/*
 * Starts from the identity table; later reductions act on already reduced values, so truncations
 * accumulate.
 */
#include "quant/Precision.h"

ComponentScale FullPrecision() {
  ComponentScale scale{};
  for (int v = 0; v < 256; ++v) scale[size_t(v)] = uint8_t(v);
  return scale;
}

void ReducePrecision(ComponentScale& scale, int oldMax, int newMax) {
  for (uint8_t& v : scale) v = uint8_t(int(v) * newMax / oldMax);
}
