// Choosing the reader by the file's first bytes, and the checks all readers share.
#include "host/readers/ImageFile.h"
#include "host/readers/TransparentColor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

uint64_t MaxPixelsSetting() {
  const uint64_t fallback = uint64_t(1) << 27;
  const char* text = std::getenv("AGIF_MAX_PIXELS");
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0 || text[0] == '-') return fallback;
  return value;
}

ImageFormat SniffImageFormat(const uint8_t* bytes, size_t count) {
  static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (count >= 8 && std::memcmp(bytes, pngSignature, 8) == 0) return IMAGE_PNG;
  if (count >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return IMAGE_JPEG;
  if (count >= 2 && bytes[0] == 'P') {
    if (bytes[1] == '5' || bytes[1] == '6') return IMAGE_PNM;
    if (bytes[1] == '1' || bytes[1] == '2' || bytes[1] == '3' || bytes[1] == '4' || bytes[1] == '7')
      return IMAGE_PNM_OTHER;
  }
  return IMAGE_UNKNOWN;
}

bool CheckImageSize(const std::string& path, uint64_t width, uint64_t height, uint64_t maxPixels, std::string& error) {
  if (width == 0 || height == 0) {
    error = path + ": the image is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; an image needs at least one pixel";
    return false;
  }
  if (width > uint64_t(kMaxImageSide) || height > uint64_t(kMaxImageSide)) {
    error = path + ": the image is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; a GIF side can be at most " + std::to_string(kMaxImageSide);
    return false;
  }
  if (width * height > maxPixels) {
    error = path + ": the image has " + std::to_string(width * height) + " pixels, more than AGIF_MAX_PIXELS (" +
            std::to_string(maxPixels) + ")";
    return false;
  }
  return true;
}

namespace {

// What a name leads to when it is no plain file, for the message.
const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

std::FILE* OpenImageFile(const std::string& path, std::string& error) {
  // Anything but a plain file is refused before it is opened: opening a FIFO
  // waits for a writer, reading a terminal waits for a person, and opening a
  // device may act on it.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + ": is " + KindOfFile(info.st_mode) + ", not an image file";
    return nullptr;
  }
  // Should the name change hands meanwhile, O_NONBLOCK keeps a FIFO from
  // waiting and O_NOCTTY a terminal from becoming ours; fstat then refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = nullptr;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    error = path + ": cannot open: " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = path + ": is " + KindOfFile(info.st_mode) + ", not an image file";
  } else if ((file = fdopen(fd, "rb")) == nullptr) {
    error = path + ": cannot open: " + std::strerror(errno);
  }
  if (file == nullptr) close(fd);
  return file;
}

bool ReadImageFile(const std::string& path, const ImageReadOptions& options, HostPicture& picture, std::string& error) {
  picture = HostPicture{};
  std::FILE* file = OpenImageFile(path, error);
  if (file == nullptr) return false;
  uint8_t magic[8] = {};
  size_t got = std::fread(magic, 1, sizeof magic, file);
  bool ok = false;
  if (got == 0) {
    error = path + (std::ferror(file) ? ": cannot read: " + std::string(std::strerror(errno)) : ": the file is empty");
  } else if (std::fseek(file, 0, SEEK_SET) != 0) {
    error = path + ": cannot read: " + std::strerror(errno);
  } else {
    try {
      switch (SniffImageFormat(magic, got)) {
        case IMAGE_PNG: ok = ReadPngFile(file, path, options, picture, error); break;
        case IMAGE_JPEG: ok = ReadJpegFile(file, path, options, picture, error); break;
        case IMAGE_PNM: ok = ReadPnmFile(file, path, options, picture, error); break;
        case IMAGE_PNM_OTHER:
          error = path + ": a plain-text, bitmap or PAM netpbm file; agif reads only " + std::string(kFormatsRead);
          break;
        case IMAGE_UNKNOWN:
          error = path + ": not an image format agif reads (it reads " + std::string(kFormatsRead) + ")";
          break;
      }
    } catch (const std::bad_alloc&) {
      // An image within the limits that this machine cannot hold.
      ok = false;
      error = path + ": not enough memory to read this image";
    }
  }
  std::fclose(file);
  if (!ok) {
    picture = HostPicture{};
    return false;
  }
  if (!picture.hasHoles && !options.headerOnly) {
    // No reader has marked holes: every pixel of the colour would be transparent.
    for (int i = 0; i < 3; ++i) picture.transparentColor[i] = options.transparentColor[i];
    if (options.onlyAlphaIsTransparent)
      PickTransparentColor(picture.pixels.data(), picture.pixels.size() / 3, 3, picture.transparentColor);
  }
  return true;
}
