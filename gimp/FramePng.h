// A frame GIMP read, written as a PNG for agif build to read as it reads any
// image: quickly (the least compression), as it is read again at once.
#pragma once

#include <cstdint>
#include <string>

#include "host/call/PixelBuffers.h"

// Writes `rgba` (width x height) to `path`. False with `error` set when the
// file cannot be written.
bool WriteFramePng(const std::string& path, int32_t width, int32_t height, const RgbaTopDown& rgba, std::string& error);
