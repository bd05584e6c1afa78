// Named palette files and their colour table.
#include "frame/Palette.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "frame/RegularFile.h"

// A name that could reach outside the PALETTE folder is treated as missing.
static bool NameStaysInFolder(const std::string& name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of("/\\") == std::string::npos;
}

// The file open as `fd` is the one `path` names, and where its symbolic links
// lead is still inside the PALETTE folder (wherever that folder itself is).
static bool OpenedInsideFolder(int fd, const std::string& path) {
  char folder[PATH_MAX], file[PATH_MAX];
  if (realpath("PALETTE", folder) == nullptr || realpath(path.c_str(), file) == nullptr) return false;
  const std::string inside = std::string(folder) + "/";
  if (std::string(file).compare(0, inside.size(), inside) != 0) return false;
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && stat(file, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

static bool ReadPaletteBytes(int fd, NamedPalette& palette) {
  size_t got = 0;
  while (got < palette.size()) {
    ssize_t n = read(fd, palette.data() + got, palette.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool LoadNamedPalette(const std::string& name, NamedPalette& palette) {
  if (name.empty()) return true;
  if (!NameStaysInFolder(name)) return false;
  const std::string path = "PALETTE/" + name + ".PAL";
  // Only a plain file is a palette: a folder, a FIFO or a device is "not found".
  int fd = OpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A short file leaves the rest zero rather than whatever was there before.
  NamedPalette bytes{};
  bool ok = OpenedInsideFolder(fd, path) && ReadPaletteBytes(fd, bytes);
  close(fd);
  if (ok) palette = bytes;
  return ok;
}

ColorTable PaletteToColorTable(const NamedPalette& palette) {
  ColorTable t{};
  for (int i = 0; i < 256; ++i) {
    const int e = i < 200 ? i : 0;  // entries past the file repeat entry 0
    TableRed(t, i) = palette[static_cast<size_t>(4 * e + 2)];
    TableGreen(t, i) = palette[static_cast<size_t>(4 * e + 1)];
    TableBlue(t, i) = palette[static_cast<size_t>(4 * e)];
  }
  return t;
}
