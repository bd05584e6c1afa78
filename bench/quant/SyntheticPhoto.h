// A procedural stand-in for a photograph: smooth gradients and shapes, soft
// texture and sensor noise, so it has far more than 32768 distinct colours.
#pragma once

#include <cstdint>
#include <vector>

// width * height pixels of red, green, blue; the same seed gives the same image.
std::vector<uint8_t> SyntheticPhoto(int width, int height, uint32_t seed);
