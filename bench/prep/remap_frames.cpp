// Each frame of the given sets reduced with libimagequant's mapping and with
// the maker's own, side by side, frame by frame:
//   remap_frames [--shared] [--dither D] [--rounds N] DIR...
// DIR holds frame*.png (bench/make_frames.py, bench/make_screens.py). With
// --shared every frame is mapped to one palette of all frames' colours, as
// the maker does where the frames share them. Prints per set and way the
// mean PSNR of the frames against their source, the bytes of their LZW codes
// (8 bits, a frame's colours in the order first met), and the fastest of N
// rounds of ReduceQualityColors over all frames (the palette included).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "gif/Lzw.h"
#include "host/prep/Quality.h"
#include "host/readers/ImageFile.h"

namespace {

double Psnr(const HostPicture& a, const HostPicture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  const double mse = sum / double(a.pixels.size());
  return mse == 0 ? 99.0 : std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse));
}

size_t LzwBytes(const HostPicture& picture) {
  std::unordered_map<uint32_t, uint8_t> index;
  std::vector<uint8_t> pixels;
  pixels.reserve(picture.pixels.size() / 3);
  for (size_t i = 0; i < picture.pixels.size(); i += 3) {
    const uint32_t c = uint32_t(picture.pixels[i]) | uint32_t(picture.pixels[i + 1]) << 8 |
                       uint32_t(picture.pixels[i + 2]) << 16;
    auto it = index.emplace(c, uint8_t(index.size())).first;
    pixels.push_back(it->second);
  }
  std::vector<uint8_t> out;
  LzwCompress(9, out, pixels.data(), pixels.size());
  return out.size();
}

struct Way {
  double seconds = 1e30, psnr = 0;
  size_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bool shared = false;
  float dither = 1.0f;
  int rounds = 3;
  std::vector<std::string> sets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shared") shared = true;
    else if (a == "--dither" && i + 1 < argc) dither = float(std::atof(argv[++i]));
    else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else sets.push_back(a);
  }
  std::printf("| set | way | mean PSNR dB | LZW bytes | fastest s |\n|---|---|---|---|---|\n");
  for (const std::string& dir : sets) {
    std::vector<std::string> paths;
    for (const auto& f : std::filesystem::directory_iterator(dir))
      if (f.path().filename().string().rfind("frame", 0) == 0 && f.path().extension() == ".png")
        paths.push_back(f.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<HostPicture> frames(paths.size());
    ImageReadOptions read;
    read.onlyAlphaIsTransparent = true;
    std::string error;
    for (size_t i = 0; i < paths.size(); ++i)
      if (!ReadImageFile(paths[i], read, frames[i], error)) {
        std::fprintf(stderr, "remap_frames: %s\n", error.c_str());
        return 1;
      }
    const int limit = ExactColorLimit(256, true);
    RgbPalette palette;
    if (shared) {
      std::unordered_map<uint32_t, uint32_t> counts;
      for (const HostPicture& f : frames)
        for (size_t i = 0; i < f.pixels.size(); i += 3)
          ++counts[uint32_t(f.pixels[i + 2]) << 16 | uint32_t(f.pixels[i + 1]) << 8 | f.pixels[i]];
      std::vector<ColorCount> list;
      for (const auto& [rgb, n] : counts) list.push_back(ColorCount{rgb, n});
      std::sort(list.begin(), list.end(), [](const ColorCount& a, const ColorCount& b) { return a.rgb < b.rgb; });
      double mse = 0;
      if (!PaletteOfCounts(list, limit, palette, mse, error)) {
        std::fprintf(stderr, "remap_frames: %s\n", error.c_str());
        return 1;
      }
    }
    Way ways[2];
    for (int r = 0; r < rounds; ++r)
      for (int own = 0; own < 2; ++own) {
        std::vector<HostPicture> out = frames;
        const auto start = std::chrono::steady_clock::now();
        for (HostPicture& f : out)
          if (!ReduceQualityColors(f, limit, dither, f.hasHoles, f.transparentColor, shared ? &palette : nullptr,
                                   own != 0, error)) {
            std::fprintf(stderr, "remap_frames: %s\n", error.c_str());
            return 1;
          }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Way& way = ways[own];
        way.seconds = std::min(way.seconds, s);
        if (r == 0) {
          for (size_t i = 0; i < out.size(); ++i) {
            way.psnr += Psnr(frames[i], out[i]) / double(out.size());
            way.bytes += LzwBytes(out[i]);
          }
        }
      }
    const std::string name = std::filesystem::path(dir).filename().string();
    for (int own = 0; own < 2; ++own)
      std::printf("| %s | %s | %.2f | %zu | %.3f |\n", name.c_str(), own ? "own" : "libimagequant", ways[own].psnr,
                  ways[own].bytes, ways[own].seconds);
    std::printf("| %s | own - libimagequant | %+.2f | %+.1f%% | x%.2f |\n", name.c_str(), ways[1].psnr - ways[0].psnr,
                100.0 * (double(ways[1].bytes) / double(ways[0].bytes) - 1), ways[1].seconds / ways[0].seconds);
  }
  return 0;
}
