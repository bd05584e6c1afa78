// A GIF read by giflib into the finisher's records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/finish/GifRecords.h"

enum class GifReadResult {
  Read,
  Kept,        // a valid GIF the finisher leaves as it is (interlaced, no frames, no table)
  Unreadable,  // giflib refused it; `error` says why
};

GifReadResult ReadGifRecords(const std::vector<uint8_t>& in, GifRecords& records, std::string& error);
