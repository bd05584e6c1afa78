// A small driver for the side-by-side runs of peers.sh:
//   quant_ppm gen W H OUT.ppm        write the synthetic photograph
//   quant_ppm quant IN.ppm OUT.ppm [N]  conv24to8 to N colours (256), back to 24 bits;
//                                    prints the time spent in conv24to8 to stderr
//   quant_ppm psnr A.ppm B.ppm       PSNR of B against A, in dB
//   quant_ppm colors IN.ppm          number of distinct colours
//   quant_ppm frames ROUNDS IN.ppm... conv24to8 (256 colours) on each frame in
//                                    turn, ROUNDS times over, as agif build
//                                    calls it; prints the median per frame
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/quant/Ppm.h"
#include "bench/quant/SyntheticPhoto.h"
#include "quant/MedianCut.h"

namespace {

// Returns the exit status, so callers can report and leave in one statement.
int Fail(const std::string& what) {
  std::fprintf(stderr, "quant_ppm: %s\n", what.c_str());
  return 1;
}

int Generate(int width, int height, const std::string& out) {
  if (width < 1 || height < 1) return Fail("bad size");
  // Seed 1 is fixed, so a given size yields the same picture on each run.
  PpmImage image{width, height, SyntheticPhoto(width, height, 1)};
  const std::string error = WritePpm(out, image);
  return error.empty() ? 0 : Fail(error);
}

// N is checked before any file is read. The input's pixels are overwritten with the reduced
// colours, so the same image object serves as the output.
int Quantize(const std::string& in, const std::string& out, int N) {
  if (N < 1 || N > 256) return Fail("N must be 1..256");
  PpmImage image;
  std::string error = ReadPpm(in, image);
  if (!error.empty()) return Fail(error);
  std::vector<uint8_t> indices(size_t(image.width) * size_t(image.height));
  std::array<uint8_t, 768> table{};
  // The clock surrounds only the conversion, leaving out file reading and writing. The figure goes
  // to stderr.
  const auto start = std::chrono::steady_clock::now();
  conv24to8(indices.data(), image.rgb.data(), table.data(), image.width, image.height, N);
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "conv24to8 %.4f s\n", spent.count());
  for (size_t p = 0; p < indices.size(); ++p) {
    // The table holds 256 reds, then 256 greens, then 256 blues: index 5 takes its colour from
    // entries 5, 261 and 517.
    for (size_t k = 0; k < 3; ++k) image.rgb[3 * p + k] = table[256 * k + indices[p]];
  }
  error = WritePpm(out, image);
  return error.empty() ? 0 : Fail(error);
}

// Averages the squared error over all channel bytes, not per pixel. Both images must have the same
// size, since they are compared byte by byte.
int Psnr(const std::string& a, const std::string& b) {
  PpmImage x, y;
  std::string error = ReadPpm(a, x);
  if (error.empty()) error = ReadPpm(b, y);
  if (!error.empty()) return Fail(error);
  if (x.width != y.width || x.height != y.height) return Fail("the images differ in size");
  double squares = 0;
  for (size_t i = 0; i < x.rgb.size(); ++i) {
    const double d = double(x.rgb[i]) - double(y.rgb[i]);
    squares += d * d;
  }
  const double mse = squares / double(x.rgb.size());
  // Identical images have no error, and the ratio below would divide by zero.
  if (mse == 0) {
    std::printf("inf\n");
  } else {
    // The peak is 255, so a mean squared error of 1 gives 10 * log10(65025) = 48.13 dB.
    std::printf("%.2f\n", 10.0 * std::log10(255.0 * 255.0 / mse));
  }
  return 0;
}

int CountColors(const std::string& in) {
  PpmImage image;
  const std::string error = ReadPpm(in, image);
  if (!error.empty()) return Fail(error);
  // One flag for each possible 24-bit colour. As vector<bool> packs them into bits, that takes 2
  // MiB whatever the image size.
  std::vector<bool> seen(size_t(1) << 24);
  long count = 0;
  for (size_t p = 0; p < image.rgb.size(); p += 3) {
    // Red, green and blue form a unique key: (1, 2, 3) gives 65536 + 512 + 3 = 66051.
    const size_t key = size_t(image.rgb[p]) << 16 | size_t(image.rgb[p + 1]) << 8 | image.rgb[p + 2];
    if (!seen[key]) {
      seen[key] = true;
      ++count;
    }
  }
  std::printf("%ld\n", count);
  return 0;
}

// Loads all frames first, so no disk access falls between the timed calls. Going through the whole
// list in each round means that, with several images, successive calls see different pixels.
int QuantizeFrames(int rounds, const std::vector<std::string>& paths) {
  if (rounds < 1 || paths.empty()) return Fail("frames needs ROUNDS >= 1 and at least one image");
  std::vector<PpmImage> frames(paths.size());
  size_t largest = 0;
  for (size_t f = 0; f < paths.size(); ++f) {
    const std::string error = ReadPpm(paths[f], frames[f]);
    if (!error.empty()) return Fail(error);
    // One index buffer serves all frames and must hold the one with the most pixels. ReadPpm has
    // already rejected empty sizes.
    largest = std::max(largest, size_t(frames[f].width) * size_t(frames[f].height));
  }
  std::vector<uint8_t> indices(largest);
  std::array<uint8_t, 768> table{};
  std::vector<double> perFrame;
  for (int r = 0; r < rounds; ++r) {
    for (const PpmImage& frame : frames) {
      const auto start = std::chrono::steady_clock::now();
      conv24to8(indices.data(), frame.rgb.data(), table.data(), frame.width, frame.height, 256);
      perFrame.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  // Sorting puts the fastest call first and the median in the middle. For an even count this takes
  // the upper of the two middle values: of 4 calls, the third fastest.
  std::sort(perFrame.begin(), perFrame.end());
  std::printf("conv24to8 per frame: median %.2f ms, fastest %.2f ms (%zu calls)\n", perFrame[perFrame.size() / 2] * 1e3,
              perFrame[0] * 1e3, perFrame.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name, so args[0] is the command and the sizes tested below count it.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // atoi gives 0 for text that is not a number, which Generate turns down as a bad size.
  if (args.size() == 4 && args[0] == "gen") return Generate(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), args[3]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "quant") {
    // A missing N means 256, while one that is not a number becomes 0 and fails Quantize's range
    // check.
    return Quantize(args[1], args[2], args.size() == 4 ? std::atoi(args[3].c_str()) : 256);
  }
  if (args.size() == 3 && args[0] == "psnr") return Psnr(args[1], args[2]);
  if (args.size() == 2 && args[0] == "colors") return CountColors(args[1]);
  if (args.size() >= 3 && args[0] == "frames") {
    // Everything after ROUNDS is taken as an image path, in the order given.
    return QuantizeFrames(std::atoi(args[1].c_str()), std::vector<std::string>(args.begin() + 2, args.end()));
  }
  // Reached by an unknown command as well as by a known one with the wrong number of arguments.
  return Fail(
      "usage: quant_ppm gen W H OUT | quant IN OUT [N] | psnr A B | colors IN | frames ROUNDS IN...");
}
