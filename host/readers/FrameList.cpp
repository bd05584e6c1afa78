#include "host/readers/FrameList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/readers/ImageFile.h"

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;  // leading zeros do not count
      while (sj < b.size() && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0;
      if (ei - i != ej - j) return ei - i < ej - j;  // 01 after 1
      i = ei;
      j = ej;
      continue;
    }
    // Case does not count (Frame_4 after frame_1), but breaks a tie below.
    const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;
}

namespace {

// An entry named as an image is one of the frames even when it cannot be read
// (a link that leads nowhere, a FIFO, a device, a folder), so that the reader
// tells what is wrong with it instead of a frame going missing without a
// word; other plain files count when their first bytes say so.
bool NamedAsImage(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "ppm" || ext == "pgm" || ext == "pnm";
}

bool LooksLikeImage(const std::string& path) {
  std::string error;  // not an image then
  std::FILE* file = OpenImageFile(path, error);
  if (file == nullptr) return false;
  uint8_t magic[8] = {};
  size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  ImageFormat format = SniffImageFormat(magic, got);
  return format == IMAGE_PNG || format == IMAGE_JPEG || format == IMAGE_PNM;
}

}  // namespace

bool ExpandImageFolders(const std::vector<std::string>& args, std::vector<std::string>& images, std::string& error) {
  images.clear();
  for (const std::string& arg : args) {
    struct stat info {};
    if (stat(arg.c_str(), &info) != 0 && errno == ENOENT) {
      // Told here, before any count of the images: a folder that is not
      // there would otherwise count as one image.
      error = arg + ": no such file or folder";
      return false;
    }
    if (!S_ISDIR(info.st_mode)) {
      images.push_back(arg);  // the reader says what is wrong with it
      continue;
    }
    DIR* dir = opendir(arg.c_str());
    if (dir == nullptr) {
      error = arg + ": cannot read the folder: " + std::strerror(errno);
      return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      std::string path = arg + (arg.back() == '/' ? "" : "/") + name;
      if (NamedAsImage(name) || LooksLikeImage(path)) names.push_back(name);
    }
    closedir(dir);
    if (names.empty()) {
      error = arg + ": the folder holds no image agif reads (" + std::string(kFormatsRead) + ")";
      return false;
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const std::string& name : names) images.push_back(arg + (arg.back() == '/' ? "" : "/") + name);
  }
  return true;
}
