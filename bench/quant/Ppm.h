// Binary PPM (P6, maxval 255) in and out, for the side-by-side runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PpmImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Empty error on success, otherwise what went wrong.
std::string ReadPpm(const std::string& path, PpmImage& image);
std::string WritePpm(const std::string& path, const PpmImage& image);
