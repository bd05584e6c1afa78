// Whether an image file holds the same picture as the one before it, for
// the maker's plan of which images repeat: PNGs are compared a row at a
// time, so images that differ are told apart after a row or two instead of
// after reading both whole.
#pragma once

#include <cstdint>
#include <string>

enum class Sameness { kSame, kDifferent, kUnknown };

// kUnknown when either file is not a PNG that comes a row at a time, their
// layouts differ, or one is damaged: then only the pictures read whole can
// tell. Pixels are compared as read, before holes are made, so two images
// that differ only in the colour of pixels that become holes are kDifferent.
Sameness CompareImageRows(const std::string& a, const std::string& b, uint64_t maxPixels);

// True when `path` is a PNG without alpha that comes a row at a time.
bool OpaquePngRows(const std::string& path, uint64_t maxPixels);
