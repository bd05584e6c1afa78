// Named palette files and their colour table.
#include "frame/Palette.h"

#include <cstdio>

// A name that could reach outside the PALETTE folder is treated as missing.
static bool NameStaysInFolder(const std::string& name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of("/\\") == std::string::npos;
}

bool LoadNamedPalette(const std::string& name, NamedPalette& palette) {
  if (name.empty()) return true;
  if (!NameStaysInFolder(name)) return false;
  const std::string path = "PALETTE/" + name + ".PAL";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // A short file leaves the rest zero rather than whatever was there before.
  palette.fill(0);
  (void)std::fread(palette.data(), 1, palette.size(), f);
  std::fclose(f);
  return true;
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
