// The images of a build: files as given, and for a folder the image files in
// it (by their first bytes) in natural name order: frame2 before frame10.
#pragma once

#include <string>
#include <vector>

// a < b in natural order: runs of digits compare as numbers, the rest byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);

// Replaces every folder in `args` by its images; false with `error` when a
// folder cannot be read or holds no image.
bool ExpandImageFolders(const std::vector<std::string>& args, std::vector<std::string>& images, std::string& error);
